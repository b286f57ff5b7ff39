// The monitor's events in fake time, whole: the holdover scenario through the journal lines,
// the events file and the notify command; a blip held back from the command; a reply cut and
// joined that is no data and no event.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "analysis/log_reader.hpp"
#include "analysis/report_history.hpp"
#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/scripted_receiver.hpp"
#include "tests/support/sim_link.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

fs::path temp_file(const std::string& what) {
    return fs::temp_directory_path() /
           ("rivo-events-" + what + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The event names in the order the lines carry them.
std::vector<std::string> names_in(const std::vector<std::string>& lines, const std::regex& name) {
    std::vector<std::string> names;
    std::smatch m;
    for (const auto& line : lines)
        if (std::regex_search(line, m, name)) names.push_back(m[1]);
    return names;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// The holdover episodes rivo-stats reads from a data log.
std::vector<analysis::Holdover> episodes_in(const fs::path& log) {
    analysis::ReportHistory history;
    analysis::LogReader reader([&](const analysis::LoggedReport& r) { history.add(r); });
    reader.begin_file(log.string());
    for (const auto& line : lines_of(log)) reader.feed_line(line);
    return history.holdovers();
}

struct Files {
    fs::path events = temp_file("events"), log = temp_file("log");
    ~Files() {
        fs::remove(events);
        fs::remove(log);
    }
};

MonitorOptions event_options(const Files& files, double notify_after_s) {
    MonitorOptions options;
    options.headless = true;
    options.events_path = files.events.string();
    options.log_path = files.log.string();
    options.on_event = "/usr/local/bin/notify-me";
    options.notify_after_s = notify_after_s;
    options.name = "gps1";
    return options;
}

// rivo-sim's holdover scenario, joined at 840 s as rivo-sim --start-at 840 joins it, for 22 min.
void run_holdover_scenario(MonitorHarness& h) {
    h.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
    sim::ReceiverConfig config;
    config.scenario = sim::Scenario::holdover;
    testing::SimLink link(h.serial, h.clock, sim::Receiver(config), 840);
    ASSERT_EQ(h.run_until(1320), MonitorHarness::kStopped) << h.errors.str();
}

// rivo-sim's holdover scenario joined 60 s before the sky is lost: HOLD for 900 s, RECOVER for
// 300 s, locked again. Every way out carries the same sequence, and lock_regained's length is
// the episode rivo-stats finds in the data log.
TEST(MonitorEvents, TheHoldoverScenarioReachesEveryWayOutInOneSequence) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 0));
    run_holdover_scenario(h);
    h.outputs.stopping("test over");

    const std::vector<std::string> expected = {"started", "lock_lost", "state_changed",
                                               "lock_regained", "stopping"};
    const auto file_lines = lines_of(files.events);
    EXPECT_EQ(names_in(file_lines, std::regex("\"event\":\"(\\w+)\"")), expected);
    EXPECT_EQ(names_in(split_lines(h.errors.str()), std::regex("^rivo-monitor: (\\w+): gps1: ")),
              expected);
    std::vector<std::string> commanded;
    for (const auto& c : h.commands.submitted) {
        commanded.push_back(c.command.environment.at(0).substr(std::string("RIVO_EVENT=").size()));
        EXPECT_EQ(c.command.path, "/usr/local/bin/notify-me");
        ASSERT_EQ(c.command.args.size(), 1u);
    }
    EXPECT_EQ(commanded, expected);

    const auto episodes = episodes_in(files.log);
    ASSERT_EQ(episodes.size(), 1u);
    const auto& h3 = h.commands;
    EXPECT_EQ(h3.variable(3, "RIVO_HOLDOVER_SECONDS"),
              analysis::figure_number(episodes[0].duration_s()));
    EXPECT_NEAR(episodes[0].duration_s(), 1200, 12);
    EXPECT_EQ(h3.variable(3, "RIVO_EFC_ENTRY"), analysis::figure_number(episodes[0].efc_entry));
    EXPECT_EQ(h3.variable(3, "RIVO_PPS_OFFSET_NS"),
              analysis::figure_number(episodes[0].pps_after_ns));
    EXPECT_EQ(h3.variable(1, "RIVO_LOCK_STATE"), "HOLD");
    EXPECT_EQ(h3.variable(1, "RIVO_NAME"), "gps1");
    EXPECT_EQ(h3.variable(1, "RIVO_PORT"), "/dev/ttyUSB0");
    EXPECT_EQ(h3.variable(2, "RIVO_FROM_STATE"), "HOLD");
    EXPECT_EQ(h3.variable(2, "RIVO_LOCK_STATE"), "RECOVER");
    // Each event is told after the report that makes it, at once.
    ASSERT_GE(file_lines.size(), 4u);
    EXPECT_NE(file_lines[1].find("\"holdover_s\":0"), std::string::npos) << file_lines[1];
}

// A loss of lock shorter than --notify-after: in the journal lines and the events file, and no
// command is run for it.
TEST(MonitorEvents, ABlipShorterThanTheHoldRunsNoCommand) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 1500));
    run_holdover_scenario(h);

    const std::vector<std::string> told = {"started", "lock_lost", "state_changed",
                                           "lock_regained"};
    EXPECT_EQ(names_in(lines_of(files.events), std::regex("\"event\":\"(\\w+)\"")), told);
    EXPECT_EQ(names_in(split_lines(h.errors.str()), std::regex("^rivo-monitor: (\\w+): gps1: ")),
              told);
    ASSERT_EQ(h.commands.submitted.size(), 1u);  // started alone
    EXPECT_EQ(h.commands.variable(0, "RIVO_EVENT"), "started");
}

// The monitor restarted during a holdover: the second run recalls the lock from the data log's
// last rows, so the holdover is lost in the first run, changes and is regained in the second,
// and lock_regained's length is the one episode rivo-stats finds across both runs.
TEST(MonitorEvents, AHoldoverAcrossARestartIsOneEpisode) {
    Files files;
    sim::ReceiverConfig config;
    config.scenario = sim::Scenario::holdover;
    {
        MonitorHarness first(12 * 3600.0, event_options(files, 0));
        first.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
        testing::SimLink link(first.serial, first.clock, sim::Receiver(config), 840);
        ASSERT_EQ(first.run_until(150), MonitorHarness::kStopped) << first.errors.str();
    }
    MonitorHarness second(12 * 3600.0 + 1220, event_options(files, 0));
    second.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
    testing::SimLink link(second.serial, second.clock, sim::Receiver(config), 2060);
    ASSERT_EQ(second.run_until(120), MonitorHarness::kStopped) << second.errors.str();

    EXPECT_EQ(names_in(lines_of(files.events), std::regex("\"event\":\"(\\w+)\"")),
              (std::vector<std::string>{"started", "lock_lost", "started", "state_changed",
                                        "lock_regained"}));
    const auto episodes = episodes_in(files.log);
    ASSERT_EQ(episodes.size(), 1u);
    ASSERT_EQ(second.commands.submitted.size(), 3u);
    EXPECT_EQ(second.commands.variable(2, "RIVO_HOLDOVER_SECONDS"),
              analysis::figure_number(episodes[0].duration_s()));
    EXPECT_GT(episodes[0].duration_s(), 1200);
}

// The device gone and back (a USB adapter pulled) in the middle of a status reply: port_lost
// and port_back, and the reply with the hang-up inside it is no data, so no loss of lock.
TEST(MonitorEvents, APulledAdapterIsThePortLostAndBackAndNoLossOfLock) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 0));
    h.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
    testing::SimLink link(h.serial, h.clock, sim::ReceiverConfig{});
    // The status reply of the query sent at 30 s streams in from about 31 s on.
    link.schedule({sim::FaultKind::hang_up, 31.5, 4});
    ASSERT_EQ(h.run_until(80), MonitorHarness::kStopped) << h.errors.str();

    EXPECT_EQ(names_in(lines_of(files.events), std::regex("\"event\":\"(\\w+)\"")),
              (std::vector<std::string>{"started", "port_lost", "port_back"}));
    int incomplete = 0;
    for (const auto& row : lines_of(files.log)) incomplete += row.back() == '0' ? 1 : 0;
    EXPECT_EQ(incomplete, 2);  // the start-up report and the one the hang-up cut
}

// An update interval of 600 s typed at the SPEED prompt (a status report every 300 s) moves the
// default silence limit with it: the receiver is not silent between those reports.
TEST(MonitorEvents, ALongerIntervalTypedInIsNoSilence) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 0));
    h.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
    testing::SimLink link(h.serial, h.clock, sim::ReceiverConfig{});
    h.type_at(40, "s600\r");
    ASSERT_EQ(h.run_until(1300), MonitorHarness::kStopped) << h.errors.str();
    EXPECT_EQ(names_in(lines_of(files.events), std::regex("\"event\":\"(\\w+)\"")),
              std::vector<std::string>{"started"});
    EXPECT_GE(lines_of(files.log).size(), 8u);  // reports went on, 300 s apart
}

// A monitor that never started (no settings file: a fatal report) tells no events at all, not
// even its stop: the fatal message says what happened.
TEST(MonitorEvents, AMonitorThatNeverStartedTellsNoStop) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 0));
    h.run_until(10);  // the fatal report waits for its key until the run ends
    ASSERT_NE(h.errors.str().find("rivo-monitor: "), std::string::npos);
    h.outputs.stopping("stopped");
    EXPECT_TRUE(lines_of(files.events).empty());
    EXPECT_TRUE(h.commands.submitted.empty());
    EXPECT_EQ(h.errors.str().find("stopping"), std::string::npos) << h.errors.str();
}

// A status reply cut (by a hang-up) and joined with the next screen reaches every field with
// the screen shifted: its lock marker reads as no state. It is drawn, marked incomplete in the
// log, and is no loss of lock.
TEST(MonitorEvents, ACutAndJoinedReplyIsNoDataAndNoEvent) {
    Files files;
    MonitorHarness h(12 * 3600.0, event_options(files, 0));
    h.write_settings("/dev/ttyUSB0", "9600", 12, 0);
    const std::string whole = testing::typical_status_screen().wire_text();
    int status_answers = 0;
    testing::ScriptedReceiver receiver{h.serial, h.clock};
    receiver.set_answer([&](const std::string& command) -> std::string {
        if (command == "*CLS") return "";
        if (command == ":DIAG:ROSC:EFC:ABS?") return "  -4200\r\n";
        if (command != ":SYST:STAT?") return testing::ScriptedReceiver::kErrorAnswer;
        // The third answer: two and a half lines of a screen, then a whole one.
        return ++status_answers == 3 ? whole.substr(0, 80 * 2 + 40) + whole : whole;
    });
    ASSERT_EQ(h.run_until(40), MonitorHarness::kStopped) << h.errors.str();

    const auto rows = lines_of(files.log);
    ASSERT_GE(rows.size(), 6u);  // header, the start-up report, five status reports
    int incomplete = 0;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const bool complete = rows[i].back() == '1';
        if (!complete) {
            ++incomplete;
            EXPECT_NE(rows[i].find(",0,\"WAIT\","), std::string::npos);  // what it drew
        } else {
            EXPECT_NE(rows[i].find(",4,\"LOCKED\","), std::string::npos);
        }
    }
    EXPECT_EQ(incomplete, 1);
    EXPECT_EQ(names_in(lines_of(files.events), std::regex("\"event\":\"(\\w+)\"")),
              std::vector<std::string>{"started"});
}

}  // namespace
}  // namespace rivo
