#pragma once

#include <string>

#include "tests/support/monitor_harness.hpp"

namespace rivo::testing {

// Where two monitor runs differ in what the receiver saw (each byte and its time) or in the
// picture: "" when they do not. For showing that an output only watches.
std::string first_difference(const MonitorHarness& plain, const MonitorHarness& watched);

}  // namespace rivo::testing
