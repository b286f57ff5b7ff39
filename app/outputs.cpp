#include "app/outputs.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "core/monitor_program.hpp"
#include "host/device_string.hpp"
#include "outputs/reopen_signal.hpp"
#include "web/history_routes.hpp"

namespace rivo {

MonitorOutputs::MonitorOutputs(const MonitorOptions& options, SerialLine& real, Clock& clock,
                               std::ostream& errors,
                               const outputs::LineWriter::StopCheck& stop_requested)
    : real_(real) {
    // The log's length is noted before this monitor appends to it: what lies before it is the
    // past the history reads in.
    const bool log_file = !options.log_path.empty() && options.log_path != "-";
    if (options.http) {
        history_ = std::make_unique<web::HistoryStore>(options.history_days * 86400.0);
        if (log_file)
            history_loader_ = std::make_unique<web::HistoryLoader>(options.log_path, *history_);
    }
    // Only a file can be reopened; standard output alone leaves SIGHUP its default action.
    // Taken before the files open, so that a SIGHUP while a FIFO waits for its reader does not
    // end the monitor.
    const auto reopenable = [](const std::string& path) { return !path.empty() && path != "-"; };
    if (reopenable(options.log_path) || reopenable(options.record_path)) {
        outputs::reopen_files_on_hangup();
    }
    if (!options.log_path.empty()) {
        log_file_ = std::make_unique<outputs::LineWriter>(options.log_path, "data log", errors,
                                                          stop_requested);
        log_ = std::make_unique<outputs::CsvLog>(*log_file_);
    }
    if (!options.record_path.empty()) {
        record_file_ = std::make_unique<outputs::LineWriter>(options.record_path, "session record",
                                                             errors, stop_requested);
        recording_ = std::make_unique<outputs::RecordingSerialLine>(
            real, clock, *record_file_, std::string("rivo-monitor ") + monitor_version());
    }
    // A reader that goes away (and a broker's TLS connection that breaks) (`--log - | head`, a FIFO
    // whose reader ends) makes a write fail as a full disk does: said once and counted, never the
    // end of the monitor, which SIGPIPE's default action would be. Without an option that writes,
    // SIGPIPE keeps that default. A file grown to the size limit (ulimit -f) fails its write the
    // same way, instead of SIGXFSZ's default action ending the monitor.
    if (log_file_ || record_file_ || options.mqtt) {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    }

    if (!options.snapshot_path.empty()) {
        snapshot_file_ = std::make_unique<outputs::SnapshotFile>(options.snapshot_path, errors);
        snapshot_file_->check_writable();
    }
    if (options.http) {
        store_ = std::make_unique<web::SnapshotStore>();
        history_output_ = std::make_unique<web::HistoryOutput>(*history_);
        const web::HistoryLoader* loader = history_loader_.get();
        stability_ = std::make_unique<web::StabilityView>(
            *history_,
            [] {
                return std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [loader](analysis::StabilityDocument& doc) {
                if (loader) loader->note_unreadable(doc);
            });
        auto routes = web::view_routes(*store_, real, monitor_version());
        web::add_history_routes(routes, *history_, *history_output_, *stability_,
                                web::kChartLibraryFolder);
        server_ = std::make_unique<http::HttpServer>(std::move(routes), errors,
                                                     http::HttpServer::Limits{});
        server_->start(*options.http);
        errors << "rivo-monitor: HTTP view at http://"
               << http::url_authority(options.http->host, server_->port()) << "/\n";
        if (history_loader_) {
            history_loader_->start();
        } else {
            history_->mark_past_done();
        }
    }
    if (snapshot_file_ || store_) {
        snapshots_ = std::make_unique<web::SnapshotOutput>(store_.get(), snapshot_file_.get());
    }
    if (options.mqtt) {
        mqtt_ = std::make_unique<notify::MqttPublisher>(
            mqtt_settings(options), [&real] { return real.connected(); }, errors);
        if (options.name) mqtt_name_ = *options.name;
    }
}

notify::MqttSettings MonitorOutputs::mqtt_settings(const MonitorOptions& options) {
    notify::MqttSettings settings;
    settings.target = *options.mqtt;
    settings.cafile = options.mqtt_cafile;
    settings.prefix = options.mqtt_topic;
    settings.version = monitor_version();
    if (!options.mqtt_password_file.empty()) {
        std::ifstream file(options.mqtt_password_file);
        std::string line;
        if (!file || (!std::getline(file, line) && !file.eof()))
            throw std::runtime_error("cannot read the MQTT password file " +
                                     options.mqtt_password_file);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        settings.password = line;
    } else if (const char* password = std::getenv("RIVO_MQTT_PASSWORD");
               password != nullptr && !settings.target.user.empty()) {
        settings.password = password;
    }
    return settings;
}

SerialLine& MonitorOutputs::line() {
    if (recording_) return *recording_;
    return real_;
}

void MonitorOutputs::register_in(Monitor& monitor) {
    if (log_) monitor.outputs.push_back(log_.get());
    if (snapshots_) monitor.outputs.push_back(snapshots_.get());
    if (history_output_) monitor.outputs.push_back(history_output_.get());
    if (mqtt_) {
        monitor.outputs.push_back(mqtt_.get());
        // The topics carry the receiver's name, the port's when --name gave none: known once
        // start-up has opened the port.
        monitor.host.line_opened = [this,
                                    before = std::move(monitor.host.line_opened)](const State& s) {
            if (before) before(s);
            mqtt_->start(mqtt_name_.empty()
                             ? receiver_name({}, parse_device_string(serial_device_string(s)).path)
                             : mqtt_name_);
        };
    }
}

bool MonitorOutputs::stop_within(double grace_s) {
    if (mqtt_) mqtt_->stop(0.5);
    if (!server_) return true;
    const bool stopped = server_->stop_within(grace_s);
    server_.reset();
    return stopped;
}

}  // namespace rivo
