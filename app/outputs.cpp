#include "app/outputs.hpp"

#include "out/reopen_signal.hpp"

namespace rivo {

MonitorOutputs::MonitorOutputs(const MonitorOptions& options, Clock& clock, std::ostream& errors)
    : clock_(clock) {
    if (!options.log_path.empty()) {
        log_file_ = std::make_unique<out::LineWriter>(options.log_path, "data log", errors);
        log_ = std::make_unique<out::CsvLog>(*log_file_);
    }
    if (!options.record_path.empty()) {
        record_file_ =
            std::make_unique<out::LineWriter>(options.record_path, "session record", errors);
    }
    // Only a file can be reopened; standard output alone leaves SIGHUP its default action.
    const auto reopenable = [](const std::string& path) { return !path.empty() && path != "-"; };
    if (reopenable(options.log_path) || reopenable(options.record_path)) {
        out::reopen_files_on_hangup();
    }
}

SerialLine& MonitorOutputs::line(SerialLine& real) {
    if (!record_file_) return real;
    recording_ = std::make_unique<out::RecordingSerialLine>(
        real, clock_, *record_file_, std::string("rivo-monitor ") + monitor_version());
    return *recording_;
}

void MonitorOutputs::register_in(Monitor& monitor) {
    if (log_) monitor.outputs.push_back(log_.get());
}

}  // namespace rivo
