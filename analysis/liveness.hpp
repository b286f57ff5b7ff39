#pragma once

#include <cmath>
#include <limits>

namespace rivo::analysis {

// What is true now of the receiver and its port, as the monitor's one event detector sees it
// on every pass of the main loop: every channel (the metrics, the status document, MQTT's
// state and availability, the page) tells these same facts, from the first second after
// start, not only after a report.
struct Liveness {
    static constexpr double kNever = std::numeric_limits<double>::quiet_NaN();

    double started_utc_s = kNever;  // when this monitor started (host clock, seconds since 1970)
    // A whole status report within the silence limit. Before the first report since start the
    // receiver is not answering yet.
    bool answering = false;
    // Since when it has not answered: the last whole report's time, or the start's when none
    // came; NaN while answering.
    double silent_since_utc_s = kNever;
    bool port_open = true;
    double port_closed_since_utc_s = kNever;  // when the device went; NaN while it is there
    double last_whole_report_utc_s = kNever;  // NaN: none since start
    // The holdover the newest whole report is in (the log's past counted, so a restart in a
    // holdover keeps its length); 0 when locked or never locked.
    double holdover_s = 0;
    double silence_limit_s = 0;
    double update_interval_s = 0;  // in effect; 0 before the settings are read

    // Whether the two facts a reader acts on differ.
    bool same_facts(const Liveness& other) const {
        return answering == other.answering && port_open == other.port_open;
    }
    bool operator==(const Liveness& other) const {
        const auto same = [](double a, double b) {
            return a == b || (std::isnan(a) && std::isnan(b));
        };
        return same_facts(other) && same(started_utc_s, other.started_utc_s) &&
               same(silent_since_utc_s, other.silent_since_utc_s) &&
               same(port_closed_since_utc_s, other.port_closed_since_utc_s) &&
               same(last_whole_report_utc_s, other.last_whole_report_utc_s) &&
               same(holdover_s, other.holdover_s) && same(silence_limit_s, other.silence_limit_s) &&
               same(update_interval_s, other.update_interval_s);
    }
};

// Takes the facts whenever one of them changed, on the main loop's thread: must neither throw
// nor wait.
class LivenessListener {
  public:
    virtual ~LivenessListener() = default;
    virtual void on_liveness(const Liveness& now) = 0;
};

}  // namespace rivo::analysis
