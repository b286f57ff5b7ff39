#pragma once

#include <string>
#include <vector>

#include "analysis/event.hpp"
#include "fleet/receiver_row.hpp"

namespace rivo::fleet {

// /fleet.json: {"generated_utc", "receivers": [{name, state, since_utc, holdover_s,
// pps_offset_ns, efc, tracked, last_report_utc, view_url, last_event}, ...] worst first,
// "counts": {state: n}}; what is not known is null.
std::string fleet_json(const std::vector<ReceiverRow>& rows, double now_s);

// rivo_fleet_receivers{state="..."} for every state word (0 for those none is in), and
// whether the broker is connected.
std::string fleet_metrics(const std::vector<ReceiverRow>& rows, bool broker_connected,
                          const std::string& version);

// The table as plain text for a terminal, worst first, every line at most kTextColumns wide.
inline constexpr std::size_t kTextColumns = 100;
std::string fleet_text(const std::vector<ReceiverRow>& rows, double now_s);

// A duration as the pages write one: "54 s", "2 min 54 s", "3 h 05 min", "2 d 04 h", tenths
// below ten seconds.
std::string duration_text(double seconds);

}  // namespace rivo::fleet
