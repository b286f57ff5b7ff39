#include "fleet/fleet_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utc_time.hpp"

namespace rivo::fleet {
namespace {

constexpr double kT0 = 1830000000;  // 2027-12-28T13:20:00Z

class Told : public analysis::EventListener {
  public:
    void on_event(const analysis::Event& e) override { events.push_back(e); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.receiver + " " + e.name);
        return out;
    }
    std::vector<analysis::Event> events;
};

// A monitor's state document as it publishes one.
std::string state(int lock_code, double report_utc_s, double holdover_s = 0,
                  const std::string& extra = "") {
    const char* word = lock_code == 4 ? "LOCKED" : lock_code == 2 ? "HOLD" : "RECOVER";
    return "{\"reports\":10,\"last_report_utc\":\"" + utc_iso8601(report_utc_s) +
           "\",\"port_open\":true,\"last_report\":{\"lock_code\":" + std::to_string(lock_code) +
           ",\"lock_word\":\"" + word +
           "\",\"pps_offset_ns\":2,\"pps_offset_smoothed_ns\":1.5,\"efc\":19751,\"tracked\":8},"
           "\"holdover_s\":" +
           std::to_string(holdover_s) + ",\"update_interval_s\":12" + extra + "}";
}

notify::MqttMessage message(const std::string& topic, std::string payload, bool retain = false) {
    return {topic, std::move(payload), 0, retain};
}

std::string event_payload(const char* name, double t_s) {
    return std::string("{\"time\":\"x\",\"host_utc_s\":") + std::to_string(t_s) +
           ",\"receiver\":\"gps1\",\"event\":\"" + name +
           "\",\"priority\":4,\"report\":7,\"message\":\"m\",\"figures\":{\"holdover_s\":12}}";
}

struct Fleet {
    Told told;
    FleetState fleet{"rivo", told};
    void take(const std::string& topic, std::string payload, double now_s, bool retain = false) {
        fleet.take(message(topic, std::move(payload), retain), now_s);
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& row : fleet.rows()) out.push_back(row.name + " " + row.state);
        return out;
    }
};

TEST(FleetState, SubscribesToEveryTopicAMonitorPublishes) {
    Told told;
    const FleetState fleet("lab/rivo", told);
    EXPECT_EQ(fleet.subscriptions(),
              (std::vector<std::string>{"lab/rivo/+/state", "lab/rivo/+/event",
                                        "lab/rivo/+/availability",
                                        "lab/rivo/+/receiver_availability"}));
}

// Every rank of the order, each receiver in one state, taken in an order of their names.
TEST(FleetState, RowsAreWorstFirst) {
    Fleet f;
    const double now = kT0 + 100;
    f.take("rivo/a_locked/state", state(4, now), now);
    f.take("rivo/b_alarm/state", state(4, now), now);
    f.take("rivo/b_alarm/event", event_payload("pps_offset_high", now - 5), now);
    f.take("rivo/c_recover/state", state(3, now), now);
    f.take("rivo/d_hold/state", state(2, now, 40), now);
    f.take("rivo/e_offline/state", state(4, now), now);
    f.take("rivo/e_offline/availability", "offline", now);
    f.take("rivo/f_silent/receiver_availability", "offline", now);
    f.take("rivo/g_gone/state", state(4, now, 0, ",\"port_open\":false"), now);
    f.fleet.tick(now);
    EXPECT_EQ(f.order(), (std::vector<std::string>{"e_offline offline", "f_silent silent",
                                                   "g_gone port_gone", "d_hold holdover",
                                                   "c_recover recover", "b_alarm alarm",
                                                   "a_locked locked"}));
}

// Within a rank the longest in it comes first: two holdovers, the older one above.
TEST(FleetState, TheLongestHoldoverComesFirstAndItsStartIsFromItsLength) {
    Fleet f;
    const double now = kT0 + 1000;
    f.take("rivo/short/state", state(2, now, 60), now);
    f.take("rivo/long/state", state(2, now, 600), now);
    const auto rows = f.fleet.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "long");
    ASSERT_TRUE(rows[0].since_utc_s);
    EXPECT_NEAR(*rows[0].since_utc_s, now - 600, 0.01);
    EXPECT_DOUBLE_EQ(*rows[0].holdover_s, 600);
    EXPECT_DOUBLE_EQ(*rows[0].pps_offset_ns, 1.5);  // the smoothed offset, as the panel shows
    EXPECT_DOUBLE_EQ(*rows[0].efc, 19751);
    EXPECT_DOUBLE_EQ(*rows[0].tracked, 8);
}

// A monitor that dies: the broker's last will is "offline"; the fleet tells it once, and
// that it is back once, with the receiver's name.
TEST(FleetState, AMonitorOfflineAndBackIsToldOnceEach) {
    Fleet f;
    f.take("rivo/gps1/availability", "online", kT0, true);
    f.take("rivo/gps1/state", state(4, kT0), kT0, true);
    f.take("rivo/gps1/availability", "offline", kT0 + 10);
    f.take("rivo/gps1/availability", "offline", kT0 + 11);  // said again: nothing new
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 offline"});
    EXPECT_DOUBLE_EQ(*f.fleet.rows()[0].since_utc_s, kT0 + 10);
    f.take("rivo/gps1/availability", "online", kT0 + 20);
    EXPECT_EQ(f.told.names(),
              (std::vector<std::string>{"gps1 monitor_offline", "gps1 monitor_online"}));
    EXPECT_EQ(f.told.events[0].priority, 4);
}

// Kept messages come in any order: an "offline" before the state is as old as the state's
// report, not as the moment the fleet read it.
TEST(FleetState, AKeptOfflineIsAsOldAsTheLastReport) {
    Fleet f;
    f.take("rivo/gps1/availability", "offline", kT0 + 500, true);
    f.take("rivo/gps1/state", state(4, kT0), kT0 + 500, true);
    f.fleet.tick(kT0 + 500);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 offline"});
    EXPECT_DOUBLE_EQ(*f.fleet.rows()[0].since_utc_s, kT0);
}

// No state for three update intervals while said online: not heard, told once; a state
// again ends it.
TEST(FleetState, AMonitorNotHeardForThreeIntervalsIsToldAndHeardAgain) {
    Fleet f;
    f.take("rivo/gps1/availability", "online", kT0);
    f.take("rivo/gps1/state", state(4, kT0), kT0);
    f.fleet.tick(kT0 + 36);  // exactly three intervals of 12 s: not yet
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 locked"});
    f.fleet.tick(kT0 + 37);
    f.fleet.tick(kT0 + 50);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 not_heard"});
    EXPECT_DOUBLE_EQ(*f.fleet.rows()[0].since_utc_s, kT0);
    f.take("rivo/gps1/state", state(4, kT0 + 60), kT0 + 60);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 locked"});
    EXPECT_EQ(f.told.names(),
              (std::vector<std::string>{"gps1 receiver_not_heard", "gps1 receiver_heard"}));
}

// A kept state is as old as its report: after a restart of the fleet a monitor that died
// without a last will is not heard at once, from the state the broker kept.
TEST(FleetState, AKeptStateIsAsOldAsItsReport) {
    Fleet f;
    const double now = kT0 + 600;
    f.take("rivo/gps1/availability", "online", now, true);
    f.take("rivo/gps1/state", state(4, kT0), now, true);
    f.fleet.tick(now);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 not_heard"});
}

// A silent receiver's monitor publishes no state: that is silence, not a monitor not heard.
TEST(FleetState, ASilentReceiverIsNotAlsoNotHeard) {
    Fleet f;
    f.take("rivo/gps1/state", state(4, kT0), kT0);
    f.take("rivo/gps1/event", event_payload("receiver_silent", kT0 + 60), kT0 + 60);
    f.fleet.tick(kT0 + 600);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 silent"});
    EXPECT_DOUBLE_EQ(*f.fleet.rows()[0].since_utc_s, kT0 + 60);
    EXPECT_EQ(f.told.names(), std::vector<std::string>{"gps1 receiver_silent"});
    f.take("rivo/gps1/receiver_availability", "online", kT0 + 601);
    f.take("rivo/gps1/state", state(4, kT0 + 602), kT0 + 602);
    EXPECT_EQ(f.order(), std::vector<std::string>{"gps1 locked"});
}

// A monitor's events are passed on named by their topic's receiver, and the last one shows.
TEST(FleetState, EventsArePassedOnWithTheirReceiver) {
    Fleet f;
    f.take("rivo/rack2/event", event_payload("lock_lost", kT0), kT0);
    ASSERT_EQ(f.told.events.size(), 1u);
    EXPECT_EQ(f.told.events[0].receiver, "rack2");
    EXPECT_EQ(f.told.events[0].report, 7);
    ASSERT_EQ(f.told.events[0].figures.size(), 1u);
    EXPECT_EQ(f.told.events[0].figures[0].text, "12");
    const auto rows = f.fleet.rows();
    ASSERT_TRUE(rows[0].last_event);
    EXPECT_EQ(rows[0].last_event->name, "lock_lost");
}

// Nothing that is not a monitor's message reaches the table, and nothing breaks it.
TEST(FleetState, MessagesNotOfAMonitorAreLeftAlone) {
    Fleet f;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rivo//state", state(4, kT0)},          // no name
        {"rivo/a/b/state", state(4, kT0)},       // a name of two levels
        {"other/a/state", state(4, kT0)},        // another root
        {"rivo/a/history", "{}"},                // not one of the topics
        {"rivo/a/state", ""},                    // a kept topic cleared
    };
    for (const auto& [topic, payload] : cases) f.take(topic, payload, kT0);
    EXPECT_EQ(f.fleet.size(), 0u);
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"rivo/b/state", "{\"last_report\":"},    // cut
        {"rivo/b/state", "[1,2]"},                // no object
        {"rivo/b/event", "{\"event\":\"x\"}"},    // no time
        {"rivo/b/availability", "maybe"},
        {"rivo/b/state", std::string(FleetState::kLargestPayload + 1, ' ')},
    };
    for (const auto& [topic, payload] : unreadable) f.take(topic, payload, kT0);
    EXPECT_EQ(f.fleet.unread(), 5);
    EXPECT_TRUE(f.told.events.empty());
}

// After a restart the fleet's own events read back: what it told stays told, the last
// events and the times of the table stay.
TEST(FleetState, RecalledEventsKeepWhatWasToldAndTheTimes) {
    Fleet f;
    analysis::Event offline;
    offline.name = "monitor_offline";
    offline.receiver = "gps2";
    offline.host_utc_s = kT0 - 300;
    analysis::Event regained;
    regained.name = "lock_regained";
    regained.receiver = "gps1";
    regained.host_utc_s = kT0 - 900;
    f.fleet.recall(regained, kT0);
    f.fleet.recall(offline, kT0);
    f.take("rivo/gps1/state", state(4, kT0), kT0, true);
    f.take("rivo/gps2/availability", "offline", kT0, true);
    f.fleet.tick(kT0);
    EXPECT_TRUE(f.told.events.empty());  // gps2's offline was told before the restart
    const auto rows = f.fleet.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "gps2");
    EXPECT_DOUBLE_EQ(*rows[0].since_utc_s, kT0 - 300);
    EXPECT_EQ(rows[1].state, "locked");
    EXPECT_DOUBLE_EQ(*rows[1].since_utc_s, kT0 - 900);
}

// The state the broker kept from before the receiver fell silent says nothing against the
// silence the fleet told; a fresh state after it does.
TEST(FleetState, AKeptStateFromBeforeASilenceLeavesItSilent) {
    Fleet f;
    analysis::Event silent;
    silent.name = "receiver_silent";
    silent.receiver = "quiet";
    silent.host_utc_s = kT0 + 20;
    f.fleet.recall(silent, kT0 + 300);
    f.take("rivo/quiet/availability", "online", kT0 + 300, true);
    f.take("rivo/quiet/state", state(4, kT0), kT0 + 300, true);
    f.fleet.tick(kT0 + 300);
    EXPECT_EQ(f.order(), std::vector<std::string>{"quiet silent"});
    EXPECT_DOUBLE_EQ(*f.fleet.rows()[0].since_utc_s, kT0 + 20);
    f.take("rivo/quiet/state", state(4, kT0 + 310), kT0 + 310);
    EXPECT_EQ(f.order(), std::vector<std::string>{"quiet locked"});
    EXPECT_TRUE(f.told.events.empty());
}

TEST(FleetState, AReceiverNotHeardOfForTheForgetTimeIsDropped) {
    Told told;
    FleetState fleet("rivo", told, 3600);
    fleet.take(message("rivo/old/state", state(4, kT0)), kT0);
    fleet.take(message("rivo/new/state", state(4, kT0 + 3000)), kT0 + 3000);
    fleet.tick(kT0 + 3601);
    ASSERT_EQ(fleet.rows().size(), 1u);
    EXPECT_EQ(fleet.rows()[0].name, "new");
    EXPECT_TRUE(fleet.forget("new", kT0 + 3700));
    EXPECT_FALSE(fleet.forget("new", kT0 + 3701));
    EXPECT_EQ(fleet.size(), 0u);
    EXPECT_EQ(told.names(),
              (std::vector<std::string>{"new receiver_not_heard", "old receiver_forgotten",
                                        "new receiver_forgotten"}));
    // Read back after a restart, the forgetting holds: the receiver's older events bring
    // nothing back.
    FleetState restarted("rivo", told);
    for (const analysis::Event& e : told.events) {
        analysis::Event before = e;
        before.name = "lock_lost";
        restarted.recall(before, kT0 + 4000);
        restarted.recall(e, kT0 + 4000);
    }
    EXPECT_EQ(restarted.size(), 0u);
}

}  // namespace
}  // namespace rivo::fleet
