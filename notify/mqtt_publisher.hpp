#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/event.hpp"
#include "analysis/liveness.hpp"
#include "context/loop_watcher.hpp"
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
    std::string view_url;                 // the HTTP view, for the state and the device; or empty
};

// The receiver on MQTT: the status document (/status.json's) retained on PREFIX/state, after
// each whole status report and whenever the receiver starts or stops answering or the port
// goes or comes back, from the start on; PREFIX/receiver_availability, retained, "online"
// while the receiver answers and its port is open, else "offline"; each event's JSON on
// PREFIX/event; PREFIX/availability "online" while connected and "offline" on a clean stop
// or, as the broker's last will, when the monitor dies; Home Assistant's discovery configs.
// After every connection the availability, the discovery and the latest state are sent
// again. Runs on the main loop's thread and never waits for the broker (MqttClient's thread
// does).
class MqttPublisher : public ReportOutput,
                      public analysis::EventListener,
                      public analysis::LivenessListener,
                      public LoopWatcher {
  public:
    // Checks what can be checked before the port is open (the CA file can be read); throws
    // std::runtime_error with a one-line reason. Connects only once start() names the
    // receiver. Notes (connected, lost, refused) go to errors, from the main loop's thread, at
    // the next pass, report or event.
    MqttPublisher(MqttSettings settings, std::ostream& errors);
    ~MqttPublisher() override;

    // Names the receiver (the topics and the device follow from it) and starts connecting.
    // Events before it are held and sent then.
    void start(const std::string& receiver_name);
    bool started() const { return client_ != nullptr; }

    void publish(const StatusReport& report, const Screen& picture) override;
    void on_event(const analysis::Event& event) override;
    // A change of answering or of the port is sent at the next pass (so that a report that
    // makes one is sent once, with its values).
    void on_liveness(const analysis::Liveness& now) override;
    void on_pass(const State& state) override;

    // Says "offline" (waiting up to grace_s for it to leave) and disconnects.
    void stop(double grace_s);

    const MqttTopics& topics() const { return topics_; }

  private:
    std::vector<MqttMessage> on_connect_messages();
    void write_notes();
    void send_state();
    DiscoverySettings discovery_settings() const;  // under latest_mutex_

    MqttSettings settings_;
    std::ostream& errors_;
    std::string name_;
    MqttTopics topics_;
    std::unique_ptr<MqttClient> client_;
    std::vector<analysis::Event> early_events_;  // before start()

    // The last whole report, and what the detector says now.
    long long reports_ = 0;
    std::string last_report_utc_;
    std::string last_report_json_ = "null";
    analysis::Liveness live_;
    std::optional<analysis::Liveness> sent_;  // in the last state sent
    bool state_due_ = true;                   // a change waits for the next pass

    std::mutex latest_mutex_;  // read again on the client's thread
    std::optional<MqttMessage> latest_state_, latest_receiver_;
    double discovery_limit_s_ = 0;  // the silence limit the discovery's expiry follows
};

}  // namespace rivo::notify
