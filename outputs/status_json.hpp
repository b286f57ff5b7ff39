#pragma once

#include <string>
#include <string_view>

#include "context/report.hpp"

// The status document: what /status.json serves and MQTT's state topic carries, written once
// here so that the two can never disagree.
namespace rivo::outputs {

// Every value the value table lists for the JSON, under its name, as one JSON object.
std::string report_json(const StatusReport& report);

// The whole document: the reports drawn, the last one's host time (ISO 8601; empty before a
// report), whether the port's device is there, and the last report's object ("null" before
// one), then more_members (each `,"name":value`) for a reader that carries more than the web
// view does. Ends with a line feed.
std::string status_json(long long reports, std::string_view last_report_utc, bool port_open,
                        std::string_view last_report_json, std::string_view more_members = {});

}  // namespace rivo::outputs
