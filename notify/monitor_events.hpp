#pragma once

#include <vector>

#include "analysis/event_detector.hpp"
#include "analysis/log_reader.hpp"
#include "context/loop_watcher.hpp"
#include "context/report.hpp"
#include "host/clock.hpp"
#include "host/serial_line.hpp"
#include "notify/event_router.hpp"

namespace rivo::notify {

// The monitor's events: each drawn report, read back through the data log's own row (so that
// the detector sees the very numbers rivo-stats reads from the log), and on every pass of the
// main loop the line's state, the host time and the held-back events whose time has come.
class MonitorEvents : public ReportOutput, public LoopWatcher {
  public:
    MonitorEvents(analysis::EventRules rules, double notify_after_s, const SerialLine& line,
                  Clock& clock);

    EventRouter& router() { return router_; }
    analysis::EventDetector& detector() { return detector_; }
    double now_utc_s() { return clock_.utc_s(); }
    double now_steady_s() { return clock_.monotonic_s(); }

    // Recalls the last rows of the data log at path (at most kRecallBytes of its end), before
    // the first report: the lock as this monitor's last run left it.
    static constexpr std::size_t kRecallBytes = 4 << 20;
    void recall_log(const std::string& path);

    void publish(const StatusReport& report, const Screen& picture) override;
    void on_pass(const State& state) override;

    // Told what is true now of the receiver and its port (analysis::Liveness) after every
    // whole report and whenever a pass changes it; at once when added.
    void add_liveness_listener(analysis::LivenessListener& listener);
    // Tells the listeners now when something changed (the port opened, the limit set).
    void update_liveness();

  private:
    EventRouter router_;
    analysis::EventDetector detector_;
    const SerialLine& line_;
    Clock& clock_;
    analysis::LogReader reader_;
    analysis::LoggedReport read_;
    bool have_read_ = false;
    std::vector<analysis::LivenessListener*> liveness_listeners_;
    analysis::Liveness told_;
};

}  // namespace rivo::notify
