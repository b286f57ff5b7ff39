#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/event.hpp"
#include "fleet/receiver_row.hpp"
#include "notify/mqtt_message.hpp"

namespace rivo::fleet {

// Every receiver the broker tells of under one topic root, known from its first message on:
// what its monitor published last (the state document, its availability and its receiver's,
// its events), and what the fleet makes of that. The fleet's own events (a monitor offline or
// online again, not heard or heard again) and every monitor's events, named with their
// receiver, go to the listener as they come; so does receiver_forgotten, when one is dropped
// (by --forget-after or when asked). Used on one thread; times are the host clock's
// seconds since 1970.
class FleetState {
  public:
    // The most a state document may weigh; a larger one is not read.
    static constexpr std::size_t kLargestPayload = 64 * 1024;
    // A monitor's silence limit when its state says neither its update interval nor its limit.
    static constexpr double kDefaultNotHeard_s = 90;

    FleetState(std::string topic_root, analysis::EventListener& events,
               std::optional<double> forget_after_s = std::nullopt);

    // The topic filters to subscribe to.
    std::vector<std::string> subscriptions() const;

    // A message on one of them. retain: kept by the broker and sent on subscribing (a
    // monitor's state as it stood, not news).
    void take(const notify::MqttMessage& message, double now_s);
    // An event the fleet told before (its events file read back at start, oldest first): the
    // receivers' last events, open alarms and what was told, so that a restart tells nothing
    // twice and the table's times stay.
    void recall(const analysis::Event& event, double now_s);
    // What time alone changes: a monitor not heard, a receiver to forget.
    void tick(double now_s);
    // Drops a receiver, telling it (receiver_forgotten, which a recall follows too); false
    // when none has that name.
    bool forget(const std::string& name, double now_s);

    std::vector<ReceiverRow> rows() const;  // worst first
    std::size_t size() const { return receivers_.size(); }
    // Messages on the subscriptions that were not understood (a payload that is no document).
    long long unread() const { return unread_; }
    // Changes since the last call (a state word, a value, a receiver come or gone).
    bool take_changed();

    // What is known of one receiver.
    struct Receiver {
        std::string name;
        double first_s = 0;  // when the fleet first heard of it
        double message_s = 0;  // when anything of it came last
        std::optional<bool> monitor_online;
        std::optional<double> offline_s;  // when its monitor was last said offline
        bool offline_guessed = false;     // from a kept "offline": its last report's time
        bool silent = false, port_gone = false;  // the receiver's own, from what came last
        std::optional<double> silent_s;  // the receiver_silent or port_lost event's time
        bool have_state = false;
        double heard_s = 0;  // when its last state came (a kept one: its last report's time)
        int lock_code = -1;
        std::string lock_word;
        std::optional<double> holdover_s, pps_offset_ns, efc, tracked, last_report_utc_s,
            update_interval_s, silence_limit_s;
        std::string view_url;
        std::optional<double> lock_event_s;  // its newest event of the lock (or start)
        bool pps_alarm = false, satellites_alarm = false;
        std::optional<double> alarm_s;
        std::optional<analysis::Event> last_event;
        bool told_offline = false, told_not_heard = false;  // the fleet's own, last told
        std::string word;  // the state word, and since when
        std::optional<double> since_s;
    };

  private:
    Receiver& receiver(const std::string& name, double now_s);
    void take_state(Receiver& r, const notify::MqttMessage& m, double now_s);
    void take_event(Receiver& r, const notify::MqttMessage& m);
    void take_availability(Receiver& r, bool monitor, const std::string& payload, bool retained,
                           double now_s);
    void note(Receiver& r, const analysis::Event& e);  // an event's marks on the receiver
    void tell(Receiver& r, const char* name, int priority, std::string message, double now_s);
    void settle(Receiver& r, double now_s);  // the state word and since after a change

    std::string root_;
    analysis::EventListener& events_;
    std::optional<double> forget_after_s_;
    std::map<std::string, Receiver> receivers_;
    long long unread_ = 0;
    bool changed_ = false;
};

}  // namespace rivo::fleet
