#pragma once

#include <string>

namespace rivo::sim {

// "YYYY-MM-DD hh:mm:ss UTC" (23 characters) for seconds since 1970-01-01 00:00:00 UTC,
// computed from the calendar rules alone, so no time zone or locale can change it. Seconds
// are truncated; times before 1970 or after 9999 show as the nearest end of that range.
std::string utc_text(double unix_s);

}  // namespace rivo::sim
