#include "programs/monitor/outputs.hpp"

#include <chrono>
#include <csignal>
#include <ostream>
#include <stdexcept>

#include "base/priority_lines.hpp"
#include "display/panel_position.hpp"
#include "notify/mqtt_login.hpp"
#include "outputs/events_file_reader.hpp"
#include "outputs/reopen_signal.hpp"
#include "programs/monitor/view_memory.hpp"
#include "web/event_routes.hpp"
#include "web/history_routes.hpp"

namespace rivo {

namespace {

// The kept answers that outlast a flood of costly requests: those of its last seconds.
constexpr double kKeepAfterWork_s = 20;

}  // namespace

MonitorOutputs::MonitorOutputs(const MonitorOptions& options, SerialLine& real, Clock& clock,
                               std::ostream& errors,
                               const outputs::LineWriter::StopCheck& stop_requested,
                               EventServices services)
    : options_(options), real_(real), clock_(clock) {
    // The log's length is noted before this monitor appends to it: what lies before it is the
    // past the history reads in.
    const bool log_file = !options.log_path.empty() && options.log_path != "-";
    if (options.http) {
        hold_view_memory();  // before any thread of the view's starts
        history_ = std::make_unique<web::HistoryStore>(options.history_days * 86400.0);
        if (log_file)
            history_loader_ = std::make_unique<web::HistoryLoader>(options.log_path, *history_,
                                                                   clock.utc_s(), errors);
    }
    // Only a file can be reopened; standard output alone leaves SIGHUP its default action.
    // Taken before the files open, so that a SIGHUP while a FIFO waits for its reader does not
    // end the monitor.
    const auto reopenable = [](const std::string& path) { return !path.empty() && path != "-"; };
    // The web configuration is read again on SIGHUP too.
    if (reopenable(options.log_path) || reopenable(options.record_path) ||
        reopenable(options.events_path) || !options.web_config_path.empty()) {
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
    // A reader that goes away (`--log - | head`, a FIFO whose reader ends, a broker's TLS
    // connection that breaks) makes a write fail
    // as a full disk does: said once and counted, never the end of the monitor, which SIGPIPE's
    // default action would be. Without an option that writes, SIGPIPE keeps that default.
    // A file grown to the size limit (ulimit -f) fails its write the same way, instead of
    // SIGXFSZ's default action ending the monitor.
    if (wants_events(options)) make_events(errors, stop_requested, services);
    if (log_file_ || record_file_ || events_writer_ || options.mqtt) {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    }

    if (!options.snapshot_path.empty()) {
        snapshot_file_ = std::make_unique<outputs::SnapshotFile>(options.snapshot_path, errors);
        snapshot_file_->check_writable();
    }
    if (options.http) {
        store_ = std::make_unique<web::SnapshotStore>();
        live_store_ = std::make_unique<web::LivenessStore>();
        if (events_) events_->add_liveness_listener(*live_store_);
        history_output_ = std::make_unique<web::HistoryOutput>(
            *history_, [&clock] { return clock.monotonic_s(); });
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
        if (event_store_) {
            // The past's events, from the same rows the history reads in, before the loader
            // starts; they are put before the live ones once all are read.
            if (history_loader_ && !past_from_events_file_) {
                past_detector_ =
                    std::make_unique<analysis::EventDetector>(event_rules(), past_events_);
                history_loader_->also_read(
                    [this](const analysis::LoggedReport& r) { past_detector_->add_report(r, 0); },
                    [this] { event_store_->add_past(std::move(past_events_.events)); });
            }
        }
        const web::EventStore* named = event_store_.get();
        auto routes = web::view_routes(
            *store_, real, monitor_version(),
            [named] { return named != nullptr ? named->receiver() : std::string(); },
            live_store_.get());
        if (event_store_) web::add_event_routes(routes, *event_store_);
        const std::shared_ptr<web::AnswerCache> answers = web::add_history_routes(
            routes, *history_, *history_output_, *stability_, web::kChartLibraryFolder);
        http::HttpServer::Limits limits;
        // After a flood of costly requests the answers of its last seconds are kept (the same
        // questions may come again); after half a minute of quiet, none (a report or two has
        // come since: they would be asked about other reports). Then the freed memory goes.
        limits.after_expensive_work = [answers] {
            answers->forget_older_than(kKeepAfterWork_s);
            give_view_memory_back();
        };
        limits.after_expensive_work_again_s = 30;
        server_ = std::make_unique<http::HttpServer>(std::move(routes), errors, limits);
        if (!options.web_config_path.empty()) {
            server_->use_web_config(options.web_config_path, "rivo-monitor");
            web_config_reload_ = std::make_unique<WebConfigReload>(*server_);
        }
        server_->start(*options.http);
        live_store_->set_view_url(view_url(options, server_->port(), server_->serves_tls()));
        errors << Priority::info << "rivo-monitor: HTTP view at "
               << (server_->serves_tls() ? "https" : "http") << "://"
               << http::url_authority(options.http->host, server_->port()) << "/\n";
        if (history_loader_) {
            history_loader_->start();
        } else {
            history_->mark_past_done();
        }
    }
    if (snapshot_file_ || store_) {
        std::vector<web::BlankedArea> blanked;
        if (options.hide_position) {
            const panel::PixelArea area = panel::position_values_area();
            blanked.push_back({area.x1, area.y1, area.x2, area.y2});
        }
        snapshots_ = std::make_unique<web::SnapshotOutput>(store_.get(), snapshot_file_.get(),
                                                           std::move(blanked));
    }
    if (services.service_manager != nullptr) {
        service_status_ = std::make_unique<notify::ServiceStatus>(
            *services.service_manager, clock, [&real] { return real.connected(); });
    }
    if (options.mqtt) {
        notify::MqttSettings settings = mqtt_settings(options);
        settings.view_url =
            view_url(options, server_ ? server_->port() : 0, server_ && server_->serves_tls());
        mqtt_ = std::make_unique<notify::MqttPublisher>(std::move(settings), errors);
        // Its event topic takes what the hold-back of --notify-after passes on; its state
        // follows the detector's facts.
        if (events_) {
            events_->router().add_held_back(*mqtt_);
            events_->add_liveness_listener(*mqtt_);
        }
    }
}

notify::MqttSettings MonitorOutputs::mqtt_settings(const MonitorOptions& options) {
    notify::MqttSettings settings;
    settings.target = *options.mqtt;
    settings.cafile = options.mqtt_cafile;
    settings.prefix = options.mqtt_topic;
    settings.version = monitor_version();
    settings.password = notify::mqtt_password(options.mqtt_password_file, settings.target.user);
    return settings;
}

analysis::EventRules MonitorOutputs::event_rules() const {
    analysis::EventRules rules;
    // The name the command line gives, or the port's; the port's device is known once open.
    rules.receiver = receiver_name(options_, options_.port.value_or(""));
    // Until the port is open and the update interval known: the least default.
    rules.silent_after_s = options_.silent_after_s.value_or(analysis::default_silent_after_s(0));
    rules.silent_after_follows_interval = !options_.silent_after_s.has_value();
    rules.alarm_pps_ns = options_.alarm_pps_ns;
    rules.alarm_satellites = options_.alarm_satellites;
    return rules;
}

void MonitorOutputs::make_events(std::ostream& errors,
                                 const outputs::LineWriter::StopCheck& stop_requested,
                                 EventServices services) {
    events_ = std::make_unique<notify::MonitorEvents>(event_rules(), options_.notify_after_s, real_,
                                                      clock_);
    // Before this run appends to it: the lock as the last run left it.
    if (!options_.log_path.empty() && options_.log_path != "-")
        events_->recall_log(options_.log_path);
    const notify::LineSink say = [&errors](int priority, const std::string& line) {
        errors << static_cast<Priority>(priority) << line << std::endl;
    };
    if (options_.headless) {
        journal_ = std::make_unique<notify::JournalLines>(say);
        events_->router().add_immediate(*journal_);
    }
    if (!options_.events_path.empty()) {
        events_writer_ = std::make_unique<outputs::LineWriter>(options_.events_path, "events file",
                                                               errors, stop_requested);
        events_file_ = std::make_unique<outputs::EventsFile>(*events_writer_, "receiver");
        events_->router().add_immediate(*events_file_);
    }
    if (options_.http) {
        event_store_ = std::make_unique<web::EventStore>(options_.history_days * 86400.0);
        event_store_->name_receiver(receiver_name(options_, options_.port.value_or("")));
        // The events file holds every kind of event the past runs told, the monitor's own
        // start and stop, silences and the port among them: the list starts from it when there
        // is one (before this run appends to it), and from the data log's rows otherwise.
        if (!options_.events_path.empty() && options_.events_path != "-") {
            event_store_->add_past(outputs::read_events_file(
                options_.events_path, clock_.utc_s() - options_.history_days * 86400.0));
            past_from_events_file_ = true;
        }
        events_->router().add_immediate(*event_store_);
    }
    if (!options_.on_event.empty()) {
        if (services.commands == nullptr)
            throw std::runtime_error("--on-event: no way to run commands here");
        notify_command_ = std::make_unique<notify::NotifyCommand>(
            *services.commands, notify::CommandContext{options_.on_event, "", ""}, say);
        events_->router().add_held_back(*notify_command_);
    }
}

void MonitorOutputs::line_opened(const std::string& port_device, double update_interval_s) {
    const std::string name = receiver_name(options_, port_device);
    if (events_) {
        events_->detector().name_receiver(name, port_device);
        events_->detector().set_silent_after(
            options_.silent_after_s.value_or(analysis::default_silent_after_s(update_interval_s)));
        events_->detector().follow_interval(update_interval_s);
        events_->update_liveness();
    }
    // The topics carry the receiver's name: MQTT connects now, before the started event.
    if (mqtt_) mqtt_->start(name);
    if (!events_) return;
    if (events_file_) events_file_->name_receiver(name);
    if (event_store_) event_store_->name_receiver(name);
    if (notify_command_) notify_command_->name_receiver(name, port_device);
    started_ = true;
    events_->detector().started(events_->now_utc_s(), monitor_version(), options_summary(options_),
                                events_->now_steady_s());
}

void MonitorOutputs::stopping(const std::string& why) {
    if (service_status_) service_status_->stopping(why);
    // A monitor that never started (a fatal settings mistake, a port that would not open)
    // tells no stop: its message says what happened.
    if (events_ && started_) events_->detector().stopping(events_->now_utc_s(), why);
}

SerialLine& MonitorOutputs::line() {
    if (recording_) return *recording_;
    return real_;
}

void MonitorOutputs::register_in(Monitor& monitor) {
    if (log_) monitor.outputs.push_back(log_.get());
    if (snapshots_) monitor.outputs.push_back(snapshots_.get());
    if (history_output_) monitor.outputs.push_back(history_output_.get());
    if (events_) {
        monitor.outputs.push_back(events_.get());
        monitor.loop_watchers.push_back(events_.get());
    }
    // After the events: a pass tells the publisher what changed before it sends.
    if (mqtt_) {
        monitor.outputs.push_back(mqtt_.get());
        monitor.loop_watchers.push_back(mqtt_.get());
    }
    if (service_status_) {
        monitor.outputs.push_back(service_status_.get());
        monitor.loop_watchers.push_back(service_status_.get());
        if (service_status_->keeps_watchdog()) monitor.heartbeat = service_status_.get();
    }
    if (web_config_reload_) monitor.loop_watchers.push_back(web_config_reload_.get());
}

void MonitorOutputs::WebConfigReload::on_pass(const State&) {
    const unsigned now = outputs::hangups_seen();
    if (now == seen_) return;
    seen_ = now;
    server_.reload_web_config();  // read on the server's thread, never this one
}

bool MonitorOutputs::stop_within(double grace_s) {
    if (mqtt_) mqtt_->stop(0.5);
    if (!server_) return true;
    const bool stopped = server_->stop_within(grace_s);
    server_.reset();
    return stopped;
}

}  // namespace rivo
