#include "notify/hold_back.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/event_router.hpp"

namespace rivo::notify {
namespace {

analysis::Event event(const char* name, double t_s) {
    analysis::Event e;
    e.name = name;
    e.host_utc_s = t_s;
    return e;
}

struct Passed {
    std::vector<std::string> names;
    HoldBack::Pass pass() {
        return [this](const analysis::Event& e) { names.push_back(e.name); };
    }
};

TEST(HoldBack, ABlipShorterThanTheHoldSendsNothing) {
    Passed passed;
    HoldBack hold(60, passed.pass());
    hold.take(event("lock_lost", 100));
    hold.take(event("state_changed", 110));
    hold.take(event("lock_regained", 150));
    hold.release_due(1000);
    EXPECT_TRUE(passed.names.empty());
    EXPECT_EQ(hold.dropped(), 3);
}

TEST(HoldBack, TroubleThatLastsIsSentAfterTheHoldInOrder) {
    Passed passed;
    HoldBack hold(60, passed.pass());
    hold.take(event("started", 0));  // nothing waits: passes at once
    EXPECT_EQ(passed.names, std::vector<std::string>{"started"});
    hold.take(event("lock_lost", 100));
    hold.take(event("state_changed", 110));  // waits behind the loss
    hold.release_due(159.9);
    EXPECT_EQ(passed.names.size(), 1u);
    hold.release_due(160);
    hold.take(event("lock_regained", 300));  // its start already told: passes
    EXPECT_EQ(passed.names,
              (std::vector<std::string>{"started", "lock_lost", "state_changed", "lock_regained"}));
}

TEST(HoldBack, AnotherKindsEndDropsNothingOfTheHeldTrouble) {
    Passed passed;
    HoldBack hold(30, passed.pass());
    hold.take(event("lock_lost", 0));
    hold.take(event("port_lost", 5));
    hold.take(event("port_back", 10));  // the port blip goes; the loss stays
    hold.release_due(40);
    EXPECT_EQ(passed.names, std::vector<std::string>{"lock_lost"});
}

// A fleet's events name their receivers: one receiver's end of trouble drops nothing of
// another's, and the fleet's own kinds are held like the monitor's.
TEST(HoldBack, AnEndDropsOnlyItsOwnReceiversTrouble) {
    std::vector<std::string> passed;
    HoldBack hold(30, [&passed](const analysis::Event& e) { passed.push_back(e.receiver + " " + e.name); });
    const auto of = [](const char* receiver, const char* name, double t_s) {
        analysis::Event e = event(name, t_s);
        e.receiver = receiver;
        return e;
    };
    hold.take(of("a", "lock_lost", 0));
    hold.take(of("b", "lock_lost", 1));
    hold.take(of("b", "monitor_offline", 2));
    hold.take(of("a", "lock_regained", 10));       // a's blip goes; b's loss stays
    hold.take(of("b", "monitor_online", 12));      // b's monitor blip goes too
    hold.take(of("c", "receiver_not_heard", 13));  // held like any trouble
    hold.release_due(100);
    EXPECT_EQ(passed, (std::vector<std::string>{"b lock_lost", "c receiver_not_heard"}));
}

TEST(HoldBack, WithoutAHoldEveryEventPassesAtOnce) {
    Passed passed;
    HoldBack hold(0, passed.pass());
    hold.take(event("lock_lost", 0));
    hold.take(event("lock_regained", 1));
    EXPECT_EQ(passed.names, (std::vector<std::string>{"lock_lost", "lock_regained"}));
}

class Names : public analysis::EventListener {
  public:
    void on_event(const analysis::Event& e) override { names.push_back(e.name); }
    std::vector<std::string> names;
};

// The journal and the events file get every event at once; the command only what lasted.
TEST(EventRouter, ImmediateListenersGetTheBlipHeldBackOnesDoNot) {
    Names journal, command;
    EventRouter router(60);
    router.add_immediate(journal);
    router.add_held_back(command);
    router.on_event(event("lock_lost", 0));
    router.on_event(event("lock_regained", 30));
    router.release_due(100);
    EXPECT_EQ(journal.names, (std::vector<std::string>{"lock_lost", "lock_regained"}));
    EXPECT_TRUE(command.names.empty());
}

// The hold counts on the steady clock given, not on the events' host times (a host clock an
// hour behind would let every blip through).
TEST(EventRouter, TheHoldCountsOnTheSteadyClock) {
    Names command;
    double steady_s = 5000;
    EventRouter router(60, [&steady_s] { return steady_s; });
    router.add_held_back(command);
    router.on_event(event("lock_lost", 1400));  // host time more than an hour behind
    steady_s = 5030;
    router.release_due(steady_s);
    EXPECT_TRUE(command.names.empty());
    router.on_event(event("lock_regained", 1430));
    router.release_due(1e9);
    EXPECT_TRUE(command.names.empty());
}

}  // namespace
}  // namespace rivo::notify
