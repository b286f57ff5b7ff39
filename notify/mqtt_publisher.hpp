#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/event.hpp"
#include "context/report.hpp"
#include "notify/mqtt_client.hpp"
#include "notify/mqtt_discovery.hpp"
#include "notify/mqtt_target.hpp"

namespace rivo::notify {

// What --mqtt and its companions ask for.
struct MqttSettings {
    MqttTarget target;
    std::optional<std::string> password;  // with target.user only
    std::string cafile;                   // TLS; empty: none
    std::optional<std::string> prefix;    // none: rivo/NAME
    std::string version;                  // the monitor's, for the device's software
};

// The receiver on MQTT: after each whole status report the status document (the /status.json
// fields, and holdover_s) retained on PREFIX/state; each event's JSON on PREFIX/event;
// PREFIX/availability "online" while connected and "offline" on a clean stop or, as the
// broker's last will, when the monitor dies; Home Assistant's discovery configs. After every
// connection the availability, the discovery and the latest state are sent again. Runs on
// the main loop's thread and never waits for the broker (MqttClient's thread does).
class MqttPublisher : public ReportOutput, public analysis::EventListener {
  public:
    // Checks what can be checked before the port is open (the CA file can be read); throws
    // std::runtime_error with a one-line reason. Connects only once start() names the
    // receiver. port_open tells whether the port's device is there now; notes (connected,
    // lost, refused) go to errors, from the main loop's thread.
    MqttPublisher(MqttSettings settings, std::function<bool()> port_open, std::ostream& errors);
    ~MqttPublisher() override;

    // Names the receiver (the topics and the device follow from it) and starts connecting.
    // Events before it are held and sent then.
    void start(const std::string& receiver_name);
    bool started() const { return client_ != nullptr; }

    void publish(const StatusReport& report, const Screen& picture) override;
    void on_event(const analysis::Event& event) override;

    // Says "offline" (waiting up to grace_s for it to leave) and disconnects.
    void stop(double grace_s);

    const MqttTopics& topics() const { return topics_; }

  private:
    std::vector<MqttMessage> on_connect_messages();
    void write_notes();

    MqttSettings settings_;
    std::function<bool()> port_open_;
    std::ostream& errors_;
    std::string name_;
    MqttTopics topics_;
    std::unique_ptr<MqttClient> client_;
    std::vector<analysis::Event> early_events_;  // before start()

    // The holdover the newest whole report is in, as the history's gauge counts it: from the
    // first whole report not locked after a locked one.
    bool locked_once_ = false;
    std::optional<double> unlocked_since_s_;

    std::mutex latest_mutex_;  // the latest state is read again on the client's thread
    std::optional<MqttMessage> latest_state_;
};

}  // namespace rivo::notify
