#pragma once

#include <iosfwd>
#include <memory>

#include "context/loop_watcher.hpp"
#include "context/monitor.hpp"
#include "host/command_runner.hpp"
#include "host/service_manager.hpp"
#include "http/http_server.hpp"
#include "notify/journal_lines.hpp"
#include "notify/monitor_events.hpp"
#include "notify/mqtt_publisher.hpp"
#include "notify/notify_command.hpp"
#include "notify/service_status.hpp"
#include "outputs/csv_log.hpp"
#include "outputs/events_file.hpp"
#include "outputs/line_writer.hpp"
#include "outputs/recording_serial_line.hpp"
#include "outputs/reopen_signal.hpp"
#include "outputs/snapshot_file.hpp"
#include "programs/monitor/options.hpp"
#include "web/event_store.hpp"
#include "web/history_loader.hpp"
#include "web/history_output.hpp"
#include "web/history_store.hpp"
#include "web/snapshot_output.hpp"
#include "web/stability_view.hpp"
#include "web/web_snapshot.hpp"

namespace rivo {

// Every output the command line asked for (data log, session record, snapshot file, HTTP
// view), opened, checked and bound before the monitor starts, so that a file that cannot be
// opened or an address that cannot be bound ends the program before the port is touched.
// Nothing exists unless its option asked for it: with no options no file is opened, no socket
// made, no line wrapped, and SIGHUP and SIGPIPE keep their defaults.
// The host services the ways out need: what runs the --on-event command, and the service
// manager the monitor runs under, when the environment names one (it is then told when the
// monitor is ready, its lock state, that it is alive and that it stops).
struct EventServices {
    CommandRunner* commands = nullptr;  // needed with --on-event
    ServiceManager* service_manager = nullptr;
};

class MonitorOutputs {
  public:
    // real is the serial line the monitor talks on; the HTTP view reads from it whether the
    // port is open. Throws std::runtime_error with a one-line reason naming the file or
    // address that failed, and outputs::StoppedWhileOpening when stop_requested says so while
    // a FIFO waits for its reader.
    MonitorOutputs(const MonitorOptions& options, SerialLine& real, Clock& clock,
                   std::ostream& errors, const outputs::LineWriter::StopCheck& stop_requested = {},
                   EventServices services = {});

    // The line the monitor should use: the real one, or the real one wrapped in the session
    // record.
    SerialLine& line();
    // Puts the report outputs into the monitor.
    void register_in(Monitor& monitor);
    // Once start-up has opened the port: the receiver's name, and the started event.
    void line_opened(const std::string& port_device, double update_interval_s);
    // The stopping event, with what stopped the monitor; the service manager is told first.
    void stopping(const std::string& why);
    notify::MonitorEvents* events() { return events_.get(); }

    bool serving() const { return server_ != nullptr; }
    bool holds_history() const { return history_ != nullptr; }
    // The MQTT publisher, with --mqtt only.
    notify::MqttPublisher* mqtt() { return mqtt_.get(); }
    // Ends the HTTP view and says "offline" on MQTT; false when a client held a thread past
    // grace_s (see HttpServer).
    bool stop_within(double grace_s);

  private:
    static notify::MqttSettings mqtt_settings(const MonitorOptions& options);

    analysis::EventRules event_rules() const;
    void make_events(std::ostream& errors, const outputs::LineWriter::StopCheck& stop_requested,
                     EventServices services);

    const MonitorOptions options_;
    SerialLine& real_;
    Clock& clock_;
    std::unique_ptr<notify::MonitorEvents> events_;
    bool started_ = false;  // the started event was made
    std::unique_ptr<notify::JournalLines> journal_;
    std::unique_ptr<outputs::LineWriter> events_writer_;
    std::unique_ptr<outputs::EventsFile> events_file_;
    std::unique_ptr<notify::NotifyCommand> notify_command_;
    // The web view's list of events, and the detector that rebuilds the past's from the log.
    std::unique_ptr<web::EventStore> event_store_;
    std::unique_ptr<analysis::EventDetector> past_detector_;
    struct PastEvents : analysis::EventListener {
        void on_event(const analysis::Event& event) override { events.push_back(event); }
        std::vector<analysis::Event> events;
    } past_events_;
    std::unique_ptr<outputs::LineWriter> log_file_;
    std::unique_ptr<outputs::CsvLog> log_;
    std::unique_ptr<outputs::LineWriter> record_file_;
    std::unique_ptr<outputs::RecordingSerialLine> recording_;
    std::unique_ptr<outputs::SnapshotFile> snapshot_file_;
    std::unique_ptr<web::SnapshotStore> store_;
    // The held history, with the HTTP view only; the server that reads them goes first.
    std::unique_ptr<web::HistoryStore> history_;
    std::unique_ptr<web::HistoryOutput> history_output_;
    std::unique_ptr<web::HistoryLoader> history_loader_;
    std::unique_ptr<web::StabilityView> stability_;
    std::unique_ptr<http::HttpServer> server_;
    std::unique_ptr<web::SnapshotOutput> snapshots_;
    // After a SIGHUP, asks the view to read its web configuration again.
    class WebConfigReload : public LoopWatcher {
      public:
        explicit WebConfigReload(http::HttpServer& server)
            : server_(server), seen_(outputs::hangups_seen()) {}
        void on_pass(const State& state) override;

      private:
        http::HttpServer& server_;
        unsigned seen_;
    };
    std::unique_ptr<WebConfigReload> web_config_reload_;
    std::unique_ptr<notify::MqttPublisher> mqtt_;
    std::unique_ptr<notify::ServiceStatus> service_status_;
};

}  // namespace rivo
