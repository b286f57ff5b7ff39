#pragma once

#include <string>
#include <string_view>

#include "context/monitor.hpp"

namespace rivo {

// After a status report is drawn: counts it and hands its record and the picture to every
// registered output. Runs no check point and cannot fail, so it changes neither the flow nor
// its timing; with no outputs registered it only counts.
void hand_over_report(Monitor& m);

// The receiver's time as the data outputs carry it: the panel's field up to the carriage
// return that ends its status line (the panel also prints the return and the next line's
// first character); a field without one is kept whole.
std::string receiver_time_text(std::string_view field);

}  // namespace rivo
