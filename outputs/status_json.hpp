#pragma once

#include <string>
#include <string_view>

#include "analysis/liveness.hpp"
#include "context/report.hpp"

// The status document: what /status.json serves and MQTT's state topic carries, written once
// here so that the two can never disagree.
namespace rivo::outputs {

// Every value the value table lists for the JSON, under its name, as one JSON object.
std::string report_json(const StatusReport& report);

// What is true now beside the last report: the receiver's and the port's state from the
// monitor's detector, and where its view is (empty: nowhere).
struct StatusNow {
    const analysis::Liveness& live;
    std::string_view view_url;
};

// The whole document: the reports drawn, the last one's host time (ISO 8601; empty before a
// report), whether the port's device is there, with now given whether the receiver answers,
// since when it does not and the port is gone, the start, the holdover, the silence limit,
// the update interval and the view's address, and the last report's object ("null" before
// one). Ends with a line feed.
std::string status_json(long long reports, std::string_view last_report_utc, bool port_open,
                        std::string_view last_report_json, const StatusNow* now = nullptr);

}  // namespace rivo::outputs
