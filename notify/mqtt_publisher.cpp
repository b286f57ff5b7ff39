/*
 * Publishes the receiver's reports, liveness and events to an MQTT broker through one MqttClient,
 * created in start(). Reports and liveness changes both end in send_state(), which keeps the
 * newest messages under latest_mutex_ and publishes them; the client's thread reads the same
 * copies in on_connect_messages() to bring each new connection up to date. Events go out one by
 * one, and wait in a bounded list while there is no client.
 */
#include "notify/mqtt_publisher.hpp"

#include <unistd.h>

#include <ostream>
#include <stdexcept>

#include "base/file_reason.hpp"
#include "base/session_text.hpp"
#include "outputs/events_file.hpp"
#include "outputs/status_json.hpp"

namespace rivo::notify {

namespace {

// The same number the client holds, so start() can hand over a full list before connecting without
// the client dropping any.
constexpr std::size_t kEarlyEvents = MqttClient::kHeldMessages;

// QoS 1 and retained, so that a subscriber arriving later still gets the last word.
MqttMessage availability(const MqttTopics& topics, const char* word) {
    return {topics.availability, word, 1, true};
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, std::ostream& errors)
    : settings_(std::move(settings)), errors_(errors) {
    if (!settings_.cafile.empty()) {
        if (const std::string why = why_unreadable(settings_.cafile); !why.empty())
            throw std::runtime_error("cannot read the MQTT CA file " + settings_.cafile + " (" +
                                     why + ")");
    }
}

MqttPublisher::~MqttPublisher() {
    stop(0);
}

void MqttPublisher::start(const std::string& receiver_name) {
    if (client_) return;
    name_ = receiver_name;
    discovery_limit_s_ = live_.silence_limit_s;
    topics_ = MqttTopics::under(settings_.prefix.value_or("rivo/" + receiver_name));
    MqttClient::Connection connection;
    connection.host = settings_.target.host;
    connection.port = settings_.target.port_or_default(!settings_.cafile.empty());
    connection.user = settings_.target.user;
    connection.password = settings_.password;
    connection.cafile = settings_.cafile;
    // The process id keeps two monitors of one receiver on a host apart, since a broker
    // disconnects the older client when a second one uses its id: "GPS 1" in process 4242 gives
    // rivo-monitor-GPS_1-4242.
    connection.client_id =
        "rivo-monitor-" + discovery_id(receiver_name) + "-" + std::to_string(::getpid());
    connection.will = availability(topics_, "offline");
    try {
        client_ =
            std::make_unique<MqttClient>(connection, [this] { return on_connect_messages(); });
    } catch (const std::exception& error) {
        // The port is open by now: the monitor goes on without MQTT rather than end.
        errors_ << Priority::err << "rivo-monitor: " << error.what()
                << "; not publishing to MQTT\n";
        return;
    }
    // client_ is set but not started, so on_event() passes these to the client, which holds them
    // for the first connection, oldest first.
    for (const analysis::Event& event : early_events_) on_event(event);
    early_events_.clear();
    client_->start();
}

std::vector<MqttMessage> MqttPublisher::on_connect_messages() {
    std::vector<MqttMessage> messages{availability(topics_, "online")};
    // This runs on the client's thread, while the main thread may be replacing the limit and the
    // latest messages.
    std::lock_guard lock(latest_mutex_);
    for (MqttMessage& config : discovery_messages(topics_, name_, discovery_settings()))
        messages.push_back(std::move(config));
    if (latest_receiver_) messages.push_back(*latest_receiver_);
    if (latest_state_) messages.push_back(*latest_state_);
    return messages;
}

DiscoverySettings MqttPublisher::discovery_settings() const {
    DiscoverySettings discovery;
    discovery.version = settings_.version;
    discovery.view_url = settings_.view_url;
    discovery.silence_limit_s = discovery_limit_s_;
    return discovery;
}

void MqttPublisher::publish(const StatusReport& report, const Screen&) {
    write_notes();
    // An incomplete report leaves the last complete one in the document.
    if (!report.complete) return;
    reports_ = report.number;
    last_report_utc_ = session::utc_iso8601(report.host_utc_s);
    last_report_json_ = outputs::report_json(report);
    send_state();
}

void MqttPublisher::on_liveness(const analysis::Liveness& now) {
    live_ = now;
    // Only marked here: on_pass() sends it unless a report does so first, and several changes
    // before that make one message.
    if (!sent_ || !sent_->same_facts(now)) state_due_ = true;
    if (client_ && now.silence_limit_s != discovery_limit_s_) {
        // The entities' expiry follows the silence limit (a new update interval moves it).
        std::vector<MqttMessage> configs;
        {
            std::lock_guard lock(latest_mutex_);
            discovery_limit_s_ = now.silence_limit_s;
            configs = discovery_messages(topics_, name_, discovery_settings());
        }
        // Sent after the lock is released. Without a connection they are dropped, which loses
        // nothing: on_connect_messages() builds them again with the new limit.
        for (const MqttMessage& config : configs) client_->publish(config);
    }
}

void MqttPublisher::on_pass(const State&) {
    // The client's notes (a broker gone, back, refusing) are written while the receiver is
    // silent too, not only at its next report or event.
    write_notes();
    if (state_due_ && client_) send_state();
}

void MqttPublisher::send_state() {
    if (!client_) return;
    state_due_ = false;
    sent_ = live_;
    // The document as /status.json serves it, without the line feed that ends a served file.
    const outputs::StatusNow now{live_, settings_.view_url};
    std::string document =
        outputs::status_json(reports_, last_report_utc_, live_.port_open, last_report_json_, &now);
    if (!document.empty() && document.back() == '\n') document.pop_back();
    MqttMessage state{topics_.state, std::move(document), 0, true};
    MqttMessage receiver{topics_.receiver_availability,
                         live_.answering && live_.port_open ? "online" : "offline", 1, true};
    bool receiver_changed = false;
    {
        // Stored before publishing: if the client drops the messages for want of a connection, the
        // next connection starts with these.
        std::lock_guard lock(latest_mutex_);
        latest_state_ = state;
        receiver_changed = !latest_receiver_ || latest_receiver_->payload != receiver.payload;
        if (receiver_changed) latest_receiver_ = receiver;
    }
    // The availability first: a reader never sees a state saying silent with the receiver's
    // availability still online.
    if (receiver_changed) client_->publish(receiver);
    client_->publish(state);
}

void MqttPublisher::on_event(const analysis::Event& event) {
    write_notes();
    if (client_) {
        // Held when there is no connection, because on_connect_messages() repeats the latest state
        // but no events.
        client_->publish({topics_.event, outputs::event_json(event, name_), 1, false}, true);
        return;
    }
    // Before the receiver is named neither the topic nor the name is known: kept until start.
    if (early_events_.size() == kEarlyEvents) early_events_.erase(early_events_.begin());
    early_events_.push_back(event);
}

void MqttPublisher::stop(double grace_s) {
    if (!client_) return;
    // Sent explicitly, because a broker discards the will on an orderly disconnect.
    const MqttMessage offline = availability(topics_, "offline");
    client_->stop(&offline, grace_s);
    // Once more after the stop, for what the client noted while ending.
    write_notes();
}

void MqttPublisher::write_notes() {
    if (!client_) return;
    for (const MqttClient::Note& note : client_->take_notes())
        errors_ << note.priority << "rivo-monitor: " << note.text << '\n';
}

}  // namespace rivo::notify
