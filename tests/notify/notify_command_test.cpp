/*
 * Drives NotifyCommand with a hand-filled event and a runner that keeps commands instead of
 * running them, so that the argument, environment, label and drop messages can be compared as
 * plain text. A test builds the runner first, hands it to the command, passes events to on_event
 * and then reads what the runner took. The runner's refusal stands for a full queue, and the
 * callback given to the command catches what would be said about it.
 */
#include "notify/notify_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace rivo::notify {
namespace {

class Runner : public CommandRunner {
  public:
    bool submit(Command command) override {
        if (full) return false;
        taken.push_back(std::move(command));
        return true;
    }
    std::vector<Command> taken;
    // The test sets this by hand and nothing here counts waiting commands, so the 100 in the
    // expected drop message comes from NotifyCommand and not from this runner.
    bool full = false;
};

analysis::Event lock_regained() {
    analysis::Event e;
    e.name = "lock_regained";
    e.host_utc_s = 1798690320;
    e.report = 212;
    e.priority = 5;
    // The line break must reach the hook as a space, both in the argument and in RIVO_MESSAGE.
    e.message = "shack: lock regained\nafter 20 min";
    e.figures = {{"holdover_s", "1206", true},
                 {"efc_entry", "19751", true},
                 {"lock_state", "LOCKED", false},
                 {"holdover_s", "0", true}};  // a second of a name: the first is the event's
    return e;
}

TEST(NotifyCommand, TheEventIsTheArgumentAndTheEnvironment) {
    Runner runner;
    NotifyCommand command(runner, {"/usr/local/bin/hook", "shack", "/dev/ttyUSB0"},
                          [](int, const std::string&) {});
    command.on_event(lock_regained());
    ASSERT_EQ(runner.taken.size(), 1u);
    const auto& c = runner.taken[0];
    EXPECT_EQ(c.path, "/usr/local/bin/hook");
    EXPECT_EQ(c.args, std::vector<std::string>{"shack: lock regained after 20 min"});
    // The whole vector is compared, so the order counts too. A variable whose figure the event
    // lacks is still set, but empty: efc_entry fills RIVO_EFC_ENTRY and leaves RIVO_EFC blank.
    const std::vector<std::string> expected = {
        "RIVO_EVENT=lock_regained",
        "RIVO_TIME=2026-12-31T04:12:00.000Z",
        "RIVO_MESSAGE=shack: lock regained after 20 min",
        "RIVO_NAME=shack",
        "RIVO_PORT=/dev/ttyUSB0",
        "RIVO_REPORT=212",
        "RIVO_PRIORITY=5",
        "RIVO_HOLDOVER_SECONDS=1206",
        "RIVO_EFC_ENTRY=19751",
        "RIVO_LOCK_STATE=LOCKED",
        "RIVO_PPS_OFFSET_NS=",
        "RIVO_EFC=",
    };
    EXPECT_EQ(c.environment, expected);
}

// A fleet's one command hears of every receiver: each event is told with its own receiver's
// name, and the command's label is the fleet's.
TEST(NotifyCommand, AnEventNamingItsReceiverIsToldWithThatName) {
    Runner runner;
    // The configured name is empty, so rack2 can come from the event alone.
    NotifyCommand command(runner, {"/hook", "", "", "rivo-fleet"}, [](int, const std::string&) {});
    analysis::Event e = lock_regained();
    e.receiver = "rack2";
    command.on_event(e);
    ASSERT_EQ(runner.taken.size(), 1u);
    const auto& env = runner.taken[0].environment;
    EXPECT_NE(std::find(env.begin(), env.end(), "RIVO_NAME=rack2"), env.end());
    EXPECT_EQ(runner.taken[0].label, "rivo-fleet: on-event lock_regained");
}

// A full queue drops the event: said at the first drop, counted, and the count said when the
// queue takes one again.
TEST(NotifyCommand, AFullQueueDropsSaysAndCounts) {
    Runner runner;
    std::vector<std::string> said;
    NotifyCommand command(runner, {"/hook", "shack", "/dev/ttyUSB0"},
                          [&said](int priority, const std::string& line) {
                              EXPECT_EQ(priority, 4);
                              said.push_back(line);
                          });
    runner.full = true;
    // Three refusals give one message, which names the first event dropped.
    for (int i = 0; i < 3; ++i) command.on_event(lock_regained());
    EXPECT_EQ(command.dropped(), 3);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "rivo-monitor: on-event: 100 commands wait already; lock_regained and any more are "
              "dropped");
    runner.full = false;
    // The accepted event triggers the report. Both numbers in it are 3 because this is the first
    // time the queue was full.
    command.on_event(lock_regained());
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1],
              "rivo-monitor: on-event: 3 events were dropped at a full queue (3 since start)");
    // The dropped events are not sent later: the runner holds just the fourth.
    EXPECT_EQ(runner.taken.size(), 1u);
}

}  // namespace
}  // namespace rivo::notify
