#include "sim/civil_time.hpp"

#include <cmath>
#include <cstdio>

#include "base/text.hpp"
#include "base/utc_time.hpp"

namespace rivo::sim {

namespace {
constexpr long long kLast_s = 253402300799;  // 9999-12-31 23:59:59
}  // namespace

std::string utc_text(double unix_s) {
    const double floored = std::floor(std::isnan(unix_s) ? 0 : unix_s);
    const long long whole_s =
        rivo::whole_in_range(floored, 0, kLast_s).value_or(floored > 0 ? kLast_s : 0);
    const CivilTime t = civil_time(whole_s * 1000);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace rivo::sim
