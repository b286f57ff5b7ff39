/*
 * Turns the MQTT messages of many receivers into one table and a stream of events. The constructor
 * joins the event sinks to the router and starts the HTTP view; the caller then calls run() or
 * once(), and each of them starts the broker client itself. In run() the client's callback and the
 * view's forget request only leave word under wake_mutex_ and wake the loop. The loop takes the
 * messages, changes state_ and publishes a fresh table to view_, so state_ is changed by the
 * caller's thread alone. once() polls the client instead, prints one table and gives an exit
 * status.
 */
#include "programs/fleet/fleet_service.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "base/priority_lines.hpp"
#include "fleet/fleet_documents.hpp"
#include "notify/mqtt_login.hpp"
#include "outputs/events_file_reader.hpp"
#include "outputs/file_tail.hpp"
#include "outputs/reopen_signal.hpp"

namespace rivo {

namespace {

// What the events file is read back for at start: its end, as the monitor reads its log's.
constexpr std::size_t kRecallBytes = 4 << 20;
// How long the view's table may lag a message: the messages of that long are taken at once.
constexpr double kPublishEvery_s = 0.2;
constexpr double kTickEvery_s = 1;
// The kept messages are in when none has come for this long after the subscription.
constexpr double kQuiet_s = 0.5;
// The upper bound of the gathering in once(): kept messages that go on coming less than kQuiet_s
// apart would otherwise hold it for as long as they come.
constexpr double kLongestGather_s = 10;
// What the events list holds: a month, at most EventStore::kMostEvents.
constexpr double kEventSpan_s = 30 * 86400.0;

}  // namespace

// state_ is built with router_, so router_ must stay declared before it in the class: members are
// built in the order of their declaration, whatever the order of this list.
FleetService::FleetService(const FleetOptions& options, Services services, std::ostream& errors)
    : options_(options),
      services_(std::move(services)),
      errors_(errors),
      router_(options.notify_after_s, services_.steady_now),
      state_(options.topic_root, router_, options.forget_after_s),
      event_store_(kEventSpan_s) {
    // From here on journal_, events_file_, notify_command_ and server_ stay null and the router
    // has no sinks, so what once() calls must not count on them.
    if (options.once) return;  // --once tells nobody and keeps nothing
    const notify::LineSink say = [&errors](int priority, const std::string& line) {
        errors << static_cast<Priority>(priority) << line << std::endl;
    };
    journal_ = std::make_unique<notify::JournalLines>(say, "rivo-fleet");
    router_.add_immediate(*journal_);
    router_.add_immediate(event_store_);
    if (!options.events_path.empty()) {
        if (options.events_path != "-") {
            // The file is read back before the writer below opens it, so only the events of
            // earlier runs are recalled. Standard output has nothing to read back or to open
            // again.
            recall_events(options.events_path);
            outputs::reopen_files_on_hangup();
        }
        events_writer_ =
            std::make_unique<outputs::LineWriter>(options.events_path, "events file", errors);
        events_file_ = std::make_unique<outputs::EventsFile>(*events_writer_, "");
        router_.add_immediate(*events_file_);
        // With the signal ignored, a write past the file size limit fails with an error instead of
        // ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    if (!options.on_event.empty()) {
        if (services_.commands == nullptr)
            throw std::runtime_error("--on-event: no way to run commands here");
        notify_command_ = std::make_unique<notify::NotifyCommand>(
            *services_.commands, notify::CommandContext{options.on_event, "", "", "rivo-fleet"},
            say);
        // The command alone is held back, by notify_after_s; the journal, the view's list and the
        // events file get an event at once. The loop in run() lets go of what is due.
        router_.add_held_back(*notify_command_);
    }
    // A table is published before the server starts, so a request that comes before the first pass
    // of run() finds one; the forget request below uses latest() without a null test.
    view_.publish(state_.rows(), services_.utc_now());
    if (options.http) {
        fleet::FleetViewSources sources;
        sources.view = &view_;
        sources.events = &event_store_;
        sources.broker_connected = [this] { return client_ && client_->connected(); };
        sources.version = fleet_version();
        // The view's server calls this, not the loop, so it looks the name up in the published
        // table and queues it rather than touch state_. True means the request is queued: the row
        // goes with a later table. False means the table has no such receiver.
        sources.forget = [this](const std::string& receiver) {
            const auto latest = view_.latest();
            if (std::none_of(latest->rows.begin(), latest->rows.end(),
                             [&](const fleet::ReceiverRow& r) { return r.name == receiver; }))
                return false;
            std::lock_guard lock(wake_mutex_);
            to_forget_.push_back(receiver);
            wake_ = true;
            woken_.notify_one();
            return true;
        };
        std::vector<http::HttpRoute> routes = fleet::fleet_routes(sources);
        // The monitor's view's server and limits; who may look (TLS, users) as --web-config
        // says, read again on SIGHUP.
        server_ = std::make_unique<http::HttpServer>(std::move(routes), errors,
                                                     http::HttpServer::Limits{});
        if (!options.web_config_path.empty()) {
            server_->use_web_config(options.web_config_path, "rivo-fleet");
            outputs::reopen_files_on_hangup();
        }
        server_->start(*options.http);
        errors << "rivo-fleet: HTTP view at " << (server_->serves_tls() ? "https" : "http")
               << "://" << http::url_authority(options.http->host, server_->port()) << "/\n";
    }
}

// Both are stopped before any member is destroyed: their callbacks use wake_mutex_, woken_ and
// to_forget_, which are declared last and so destroyed first. This also stops the client that
// once() leaves running when the broker does not answer in time.
FleetService::~FleetService() {
    if (client_) client_->stop(nullptr, 0);
    if (server_) server_->stop_within(0.5);
}

int FleetService::http_port() const {
    return server_ ? server_->port() : 0;
}

void FleetService::recall_events(const std::string& path) {
    std::vector<analysis::Event> past;
    const double now_s = services_.utc_now();
    outputs::read_last_lines(path, kRecallBytes, [&](const std::string& line) {
        std::optional<analysis::Event> event = outputs::read_event_line(line);
        if (!event || event->receiver.empty()) return;
        // state_ must see the event before the next line moves it away. Lines that do not parse or
        // name no receiver have been passed over.
        state_.recall(*event, now_s);
        past.push_back(std::move(*event));
    });
    event_store_.add_past(std::move(past));
}

void FleetService::start_client() {
    notify::MqttClient::Connection connection;
    connection.host = options_.mqtt.host;
    connection.port = options_.mqtt.port_or_default(!options_.mqtt_cafile.empty());
    connection.user = options_.mqtt.user;
    connection.password = notify::mqtt_password(options_.mqtt_password_file, options_.mqtt.user);
    connection.cafile = options_.mqtt_cafile;
    // Zeroed and filled to one byte less than its size, so a host name that is cut short still
    // ends in a null.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // A broker drops the older of two connections with the same client id, so the process id keeps
    // two fleets on one host apart: host rack and process 812 give rivo-fleet-rack-812.
    connection.client_id = "rivo-fleet-" + std::string(host) + "-" + std::to_string(::getpid());
    connection.subscriptions = state_.subscriptions();
    client_ = std::make_unique<notify::MqttClient>(connection, notify::MqttClient::OnConnect{});
    // Set before start(), so that no message can come in ahead of the callback.
    client_->on_received([this] {
        std::lock_guard lock(wake_mutex_);
        wake_ = true;
        woken_.notify_one();
    });
    client_->start();
}

void FleetService::take_messages(double now_s) {
    for (const notify::MqttMessage& m : client_->take_received()) state_.take(m, now_s);
}

void FleetService::write_notes() {
    for (const notify::MqttClient::Note& note : client_->take_notes())
        errors_ << note.priority << "rivo-fleet: " << note.text << '\n';
    errors_.flush();
}

void FleetService::run(const std::function<bool()>& stop) {
    start_client();
    // Far enough in the past that the first pass both ticks and publishes.
    double last_tick_s = -1e300;
    double last_publish_s = -1e300;
    bool unpublished = false;
    unsigned hangups = outputs::hangups_seen();
    while (!stop()) {
        std::vector<std::string> to_forget;
        {
            std::unique_lock lock(wake_mutex_);
            // A message that comes while the loop is at work leaves wake_ true, so this wait
            // returns at once and the message is not left for the timeout. The timeout also bounds
            // how long stop() goes unasked.
            woken_.wait_for(lock, std::chrono::duration<double>(kPublishEvery_s),
                            [this] { return wake_; });
            wake_ = false;
            to_forget.swap(to_forget_);
        }
        const double now_s = services_.utc_now();
        // Messages come before the forget requests: one already handed over, if taken after its
        // receiver was forgotten, could bring the row back.
        take_messages(now_s);
        for (const std::string& receiver : to_forget) state_.forget(receiver, now_s);
        if (const unsigned seen = outputs::hangups_seen(); seen != hangups) {
            hangups = seen;
            // Read on the server's thread, never this one.
            if (server_ && !options_.web_config_path.empty()) server_->reload_web_config();
        }
        write_notes();
        // Each second the table is made again even when nothing came, so that the ages the
        // page shows are as of a moment ago.
        if (now_s - last_tick_s >= kTickEvery_s || now_s < last_tick_s) {
            // The second half of the test is for a host clock set back. After a step of an hour
            // the difference would stay negative, and nothing would tick for that hour.
            state_.tick(now_s);
            last_tick_s = now_s;
            unpublished = true;
        }
        // The same steady clock the router was built with, so a step of the host clock neither
        // shortens nor stretches the hold-back.
        router_.release_due(services_.steady_now());
        if (state_.take_changed()) unpublished = true;
        // One table for all that came within a moment: a thousand receivers' reports make it
        // a few times a second, not once for each.
        if (unpublished && (now_s - last_publish_s >= kPublishEvery_s || now_s < last_publish_s)) {
            view_.publish(state_.rows(), now_s);
            last_publish_s = now_s;
            unpublished = false;
        }
    }
    client_->stop(nullptr, 0.5);
    write_notes();
}

int FleetService::once(std::ostream& out, double connect_limit_s) {
    start_client();
    const auto& steady = services_.steady_now;
    const double start_s = steady();
    while (!client_->subscribed()) {
        // A broker that cannot be reached or refuses is said at once: a check waits for none.
        if (client_->failures() > 0) {
            client_->stop(nullptr, 0);
            write_notes();
            return 2;
        }
        if (steady() - start_s > connect_limit_s) {
            write_notes();
            errors_ << Priority::err << "rivo-fleet: no answer from the broker at "
                    << notify::host_port_text(
                           options_.mqtt.host,
                           options_.mqtt.port_or_default(!options_.mqtt_cafile.empty()))
                    << " within " << connect_limit_s << " s\n";
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Each kept message starts the quiet time again. If the last comes 0.3 s after the
    // subscription, the loop ends at about 0.8 s; a steady trickle ends it at 10 s.
    double quiet_since_s = steady();
    const double gather_from_s = quiet_since_s;
    while (steady() - quiet_since_s < kQuiet_s && steady() - gather_from_s < kLongestGather_s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Only the kept messages count: a large fleet's live reports never pause.
        for (const notify::MqttMessage& m : client_->take_received()) {
            if (m.retain) quiet_since_s = steady();
            state_.take(m, services_.utc_now());
        }
    }
    client_->stop(nullptr, 0.5);
    const double now_s = services_.utc_now();
    state_.tick(now_s);
    const std::vector<fleet::ReceiverRow> rows = state_.rows();
    out << (options_.json ? fleet::fleet_json(rows, now_s) : fleet::fleet_text(rows, now_s));
    out.flush();
    // An empty table needs its own answer, since all_of over no rows is true and would give status
    // 0. The broker was read, so the status is 1 and not 2.
    if (rows.empty()) {
        errors_ << Priority::warning << "rivo-fleet: no receiver publishes under " << options_.topic_root
                << "/ on the broker\n";
        return 1;
    }
    const bool all_locked = std::all_of(rows.begin(), rows.end(), [](const fleet::ReceiverRow& r) {
        // An alarm counts as locked here: rows in locked and alarm give status 0, and one row in
        // any other state gives 1.
        return r.state == "locked" || r.state == "alarm";
    });
    return all_locked ? 0 : 1;
}

}  // namespace rivo
