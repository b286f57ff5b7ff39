#include "notify/monitor_events.hpp"

#include "outputs/csv_log.hpp"

namespace rivo::notify {

MonitorEvents::MonitorEvents(analysis::EventRules rules, double notify_after_s,
                             const SerialLine& line, Clock& clock)
    : router_(notify_after_s),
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

void MonitorEvents::publish(const StatusReport& report, const Screen&) {
    have_read_ = false;
    reader_.feed_line(outputs::CsvLog::row(report));
    if (have_read_) detector_.add_report(read_, report.number);
    router_.release_due(report.host_utc_s);
}

void MonitorEvents::on_pass() {
    const double now_s = clock_.utc_s();
    detector_.watch(line_.connected(), now_s);
    router_.release_due(now_s);
}

}  // namespace rivo::notify
