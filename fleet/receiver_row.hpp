#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/event.hpp"

namespace rivo::fleet {

// What the fleet says of one receiver, worst first: the monitor offline, the receiver silent
// or its port gone, the monitor not heard while it said it was online, holdover, another
// state without lock, locked with an alarm still open, locked. The states' words, in that
// order of rank; the lock states' own keys ("recover", "power_up", "wait", "unknown") stand
// for the other states without lock.
inline constexpr std::string_view kStateWords[] = {
    "offline", "silent", "port_gone", "not_heard", "holdover", "recover",
    "power_up", "wait",  "unknown",   "alarm",     "locked",
};

// The rank of a state word: 0 the worst; states of one rank are sorted by their start.
int state_rank(std::string_view word);

// One receiver's row of the table, as of the moment the rows were made.
struct ReceiverRow {
    std::string name;   // the topic level between the root and state/event/availability
    std::string state;  // one of kStateWords
    std::optional<double> since_utc_s;  // when it entered this state, as far as the fleet knows
    std::optional<double> holdover_s;
    std::optional<double> pps_offset_ns;
    std::optional<double> efc;
    std::optional<double> tracked;
    std::optional<double> last_report_utc_s;
    std::string lock_word;  // the receiver's own ("LOCKED", "HOLD"); empty before a state
    std::string view_url;   // the monitor's own view; empty when it names none
    std::optional<analysis::Event> last_event;
};

// Worst first: by rank, then the longest in its state first, then by name.
bool worse_first(const ReceiverRow& a, const ReceiverRow& b);

}  // namespace rivo::fleet
