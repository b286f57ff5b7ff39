#pragma once

#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "programs/fleet/fleet_options.hpp"
#include "fleet/fleet_state.hpp"
#include "fleet/fleet_view.hpp"
#include "host/command_runner.hpp"
#include "http/http_server.hpp"
#include "notify/event_router.hpp"
#include "notify/journal_lines.hpp"
#include "notify/mqtt_client.hpp"
#include "notify/notify_command.hpp"
#include "outputs/events_file.hpp"
#include "outputs/line_writer.hpp"
#include "web/event_store.hpp"

namespace rivo {

// rivo-fleet as it runs: the broker's messages read on the client's thread and handed to
// this one, the table kept and published for the view, the events of every receiver and the
// fleet's own through the one notifier (journal lines, --events, --on-event, the view's list).
class FleetService {
  public:
    struct Services {
        CommandRunner* commands = nullptr;  // needed with --on-event
        std::function<double()> utc_now;     // the host clock, seconds since 1970
        std::function<double()> steady_now;  // a monotonic clock: the hold-back, --once's waits
    };
    // Opens the events file (and reads it back), binds the view's address; throws
    // std::runtime_error with a one-line reason.
    FleetService(const FleetOptions& options, Services services, std::ostream& errors);
    ~FleetService();

    // Connects and runs until stop() says so.
    void run(const std::function<bool()>& stop);
    // --once: the table (or document) on out once the broker's kept messages are in; the exit
    // status (0 every receiver locked, 1 one is not, 2 the broker could not be read).
    int once(std::ostream& out, double connect_limit_s);

    int http_port() const;

  private:
    void start_client();
    void take_messages(double now_s);  // what the client thread handed over
    void write_notes();
    void recall_events(const std::string& path);

    const FleetOptions options_;
    Services services_;
    std::ostream& errors_;
    notify::EventRouter router_;
    fleet::FleetState state_;
    fleet::FleetView view_;
    web::EventStore event_store_;
    std::unique_ptr<notify::JournalLines> journal_;
    std::unique_ptr<outputs::LineWriter> events_writer_;
    std::unique_ptr<outputs::EventsFile> events_file_;
    std::unique_ptr<notify::NotifyCommand> notify_command_;
    std::unique_ptr<notify::MqttClient> client_;
    std::unique_ptr<http::HttpServer> server_;

    std::mutex wake_mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
    std::vector<std::string> to_forget_;  // asked by the view, under wake_mutex_
};

}  // namespace rivo
