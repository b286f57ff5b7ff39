#include "notify/mqtt_publisher.hpp"

#include <unistd.h>

#include <ostream>
#include <stdexcept>

#include "base/file_reason.hpp"
#include "base/number_text.hpp"
#include "base/session_text.hpp"
#include "outputs/events_file.hpp"
#include "outputs/status_json.hpp"
#include "receiver/lock_states.hpp"

namespace rivo::notify {

namespace {

constexpr std::size_t kEarlyEvents = MqttClient::kHeldMessages;

MqttMessage availability(const MqttTopics& topics, const char* word) {
    return {topics.availability, word, 1, true};
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, std::function<bool()> port_open,
                             std::ostream& errors)
    : settings_(std::move(settings)), port_open_(std::move(port_open)), errors_(errors) {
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
    topics_ = MqttTopics::under(settings_.prefix.value_or("rivo/" + receiver_name));
    MqttClient::Connection connection;
    connection.host = settings_.target.host;
    connection.port = settings_.target.port_or_default(!settings_.cafile.empty());
    connection.user = settings_.target.user;
    connection.password = settings_.password;
    connection.cafile = settings_.cafile;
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
    for (const analysis::Event& event : early_events_) on_event(event);
    early_events_.clear();
    client_->start();
}

std::vector<MqttMessage> MqttPublisher::on_connect_messages() {
    std::vector<MqttMessage> messages{availability(topics_, "online")};
    for (MqttMessage& config : discovery_messages(topics_, name_, settings_.version))
        messages.push_back(std::move(config));
    std::lock_guard lock(latest_mutex_);
    if (latest_state_) messages.push_back(*latest_state_);
    return messages;
}

void MqttPublisher::publish(const StatusReport& report, const Screen&) {
    write_notes();
    if (!client_ || !report.complete) return;
    double holdover_s = 0;
    if (report.lock_code == receiver::kLockedCode) {
        locked_once_ = true;
        unlocked_since_s_.reset();
    } else if (locked_once_) {
        if (!unlocked_since_s_) unlocked_since_s_ = report.host_utc_s;
        holdover_s = report.host_utc_s - *unlocked_since_s_;
    }
    // The document as /status.json serves it, with the holdover beside it and without the
    // line feed that ends a served file.
    std::string document = outputs::status_json(
        report.number, session::utc_iso8601(report.host_utc_s), port_open_(),
        outputs::report_json(report), ",\"holdover_s\":" + number_text(holdover_s));
    if (!document.empty() && document.back() == '\n') document.pop_back();
    MqttMessage state{topics_.state, std::move(document), 0, true};
    {
        std::lock_guard lock(latest_mutex_);
        latest_state_ = state;
    }
    client_->publish(state);
}

void MqttPublisher::on_event(const analysis::Event& event) {
    write_notes();
    if (client_) {
        client_->publish({topics_.event, outputs::event_json(event, name_), 1, false}, true);
        return;
    }
    // Before the receiver is named neither the topic nor the name is known: kept until start.
    if (early_events_.size() == kEarlyEvents) early_events_.erase(early_events_.begin());
    early_events_.push_back(event);
}

void MqttPublisher::stop(double grace_s) {
    if (!client_) return;
    const MqttMessage offline = availability(topics_, "offline");
    client_->stop(&offline, grace_s);
    write_notes();
}

void MqttPublisher::write_notes() {
    if (!client_) return;
    for (const MqttClient::Note& note : client_->take_notes())
        errors_ << note.priority << "rivo-monitor: " << note.text << '\n';
}

}  // namespace rivo::notify
