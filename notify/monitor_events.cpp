#include "notify/monitor_events.hpp"

#include <string>

#include "outputs/csv_log.hpp"
#include "outputs/file_tail.hpp"

namespace rivo::notify {

MonitorEvents::MonitorEvents(analysis::EventRules rules, double notify_after_s,
                             const SerialLine& line, Clock& clock)
    : router_(notify_after_s, [&clock] { return clock.monotonic_s(); }),
      detector_(std::move(rules), router_),
      line_(line),
      clock_(clock),
      reader_([this](const analysis::LoggedReport& r) {
          read_ = r;
          have_read_ = true;
      }) {
    reader_.begin_file("report");
    reader_.feed_line(outputs::CsvLog::header());
}

void MonitorEvents::recall_log(const std::string& path) {
    analysis::LogReader reader([this](const analysis::LoggedReport& r) { detector_.recall(r); });
    reader.begin_file(path);
    // Cut into a row: the rest of it is no row; the header names the columns.
    outputs::read_last_lines(
        path, kRecallBytes, [&reader](const std::string& line) { reader.feed_line(line); },
        [&reader] { reader.feed_line(outputs::CsvLog::header()); });
}

void MonitorEvents::publish(const StatusReport& report, const Screen&) {
    have_read_ = false;
    reader_.feed_line(outputs::CsvLog::row(report));
    if (have_read_) detector_.add_report(read_, report.number, clock_.monotonic_s());
    router_.release_due(clock_.monotonic_s());
    update_liveness();
}

void MonitorEvents::add_liveness_listener(analysis::LivenessListener& listener) {
    liveness_listeners_.push_back(&listener);
    listener.on_liveness(told_ = detector_.liveness());
}

void MonitorEvents::update_liveness() {
    const analysis::Liveness now = detector_.liveness();
    if (now == told_) return;
    told_ = now;
    for (analysis::LivenessListener* listener : liveness_listeners_) listener->on_liveness(now);
}

void MonitorEvents::on_pass(const State& state) {
    // A new interval typed at the SPEED prompt moves the default limit at once, before the
    // first report at it comes.
    detector_.follow_interval(state.update_interval);
    const double now_s = clock_.utc_s();
    detector_.watch(line_.connected(), now_s, clock_.monotonic_s());
    router_.release_due(clock_.monotonic_s());
    update_liveness();
}

}  // namespace rivo::notify
