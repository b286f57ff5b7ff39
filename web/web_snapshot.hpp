#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "context/report.hpp"
#include "screen/screen.hpp"

namespace rivo::web {

// Everything the HTTP view serves about one drawn status report, made once on the main loop's
// thread right after the report and never changed again: the server's threads share it
// read-only, so no request ever looks at the monitor itself.
struct WebSnapshot {
    long long reports = 0;             // status reports drawn since start; 0: none yet
    std::string png;                   // the picture as drawn, a palette PNG; empty before a report
    std::string report_json;           // the last report as a JSON object; "null" before a report
    std::string report_metrics;        // the last complete report's gauges, Prometheus text
    long long incomplete_reports = 0;  // of the reports drawn, those without a status screen
    std::string values_html;        // its values as rows of the page's list, after the report's own
    std::string last_report_utc;    // ISO 8601; empty before a report
    double last_report_host_s = 0;  // the same in seconds since 1970 UTC
};

// The snapshot of a report drawn on this screen; encodes the PNG (the costly part). before is
// the snapshot of the report drawn before it, if any: an incomplete report keeps its gauges
// and adds one to its count of incomplete reports.
std::shared_ptr<const WebSnapshot> make_web_snapshot(const StatusReport& report,
                                                     const Screen& picture,
                                                     const WebSnapshot* before = nullptr);

// The last published snapshot. The main loop swaps in a new one and goes on; readers take a
// reference to the current one. The lock guards a pointer copy and nothing else, so neither
// side ever waits for more than that.
class SnapshotStore {
  public:
    SnapshotStore() : current_(std::make_shared<const WebSnapshot>(empty_snapshot())) {}
    void publish(std::shared_ptr<const WebSnapshot> snapshot);
    std::shared_ptr<const WebSnapshot> latest() const;

    static WebSnapshot empty_snapshot();

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const WebSnapshot> current_;
};

// The served documents: a snapshot and what is true now of the serial port (the only live
// value, read at request time from a flag any thread may read).
std::string status_json(const WebSnapshot& snapshot, bool port_open);
std::string metrics_text(const WebSnapshot& snapshot, bool port_open, const std::string& version);
std::string values_html(const WebSnapshot& snapshot, bool port_open);

}  // namespace rivo::web
