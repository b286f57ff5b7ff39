#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/monitor_program.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/named_cases.hpp"
#include "tests/support/scripted_receiver.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;
using testing::ScriptedReceiver;
using testing::StatusScreenText;

// One command as it went out: its text and the time of its first byte.
struct Sent {
    std::string text;
    double time_s;
};

std::vector<Sent> commands_sent(const testing::FakeSerialLine& line) {
    std::vector<Sent> sent;
    std::string current;
    double start = 0;
    for (const auto& w : line.written()) {
        if (current.empty()) start = w.time_s;
        if (w.byte == '\r') {
            sent.push_back({current, start});
            current.clear();
        } else {
            current.push_back(static_cast<char>(w.byte));
        }
    }
    return sent;
}

// A monitor at update interval 12 (poll every 3 s) talking to a scripted receiver whose status
// screen carries a 1PPS offset of 5 ns and whose EFC answer is -4200.
struct Polling : ::testing::Test {
    void SetUp() override {
        h.write_settings("1", "9600", 12, 0);
        screen.put(1, 2, "ABCDEF").put(5, 56, "  5n").put(11, 11, " 8 ").put(11, 33, "11 ");
        receiver.set_answer([this](const std::string& command) -> std::string {
            if (command == "*CLS") return "";
            if (command == ":DIAG:ROSC:EFC:ABS?") return "  -4200\r\n";
            if (command == ":SYST:STAT?") return screen.wire_text();
            return ScriptedReceiver::kErrorAnswer;
        });
    }
    MonitorHarness h;
    StatusScreenText screen;
    ScriptedReceiver receiver{h.serial, h.clock};
};

TEST_F(Polling, TheQueriesAlternateEveryPeriodAfterTheClearCommand) {
    h.run_until(13);
    const std::vector<Sent> sent = commands_sent(h.serial);
    ASSERT_EQ(sent.size(), 5u);
    const std::vector<std::string> texts = {"*CLS", ":DIAG:ROSC:EFC:ABS?", ":SYST:STAT?",
                                            ":DIAG:ROSC:EFC:ABS?", ":SYST:STAT?"};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].text, texts[i]);
        EXPECT_NEAR(sent[i].time_s, 3.0 * static_cast<double>(i), 0.001) << sent[i].text;
    }
    EXPECT_EQ(h.serial.written_text().find('\n'), std::string::npos);  // never a line feed
    EXPECT_EQ(h.monitor.state.chart_column, 3.5F);                     // +0.25 per status query
}

TEST_F(Polling, AnswersAreRoutedByTheQueryTheBufferWasFollowedBy) {
    h.run_until(16);
    const State& s = h.monitor.state;
    // The EFC answer is dispatched at the echo of the following status query.
    EXPECT_EQ(s.efc_text, " -4200");
    // The status screen went to the status update at the echo of the following EFC query.
    EXPECT_EQ(h.screen.row_text(25).substr(4, 10), "TRACK:  8 ");
    EXPECT_EQ(s.reply_complete, 1);
    EXPECT_GT(s.smoothed_pps, 0);
}

TEST_F(Polling, AtStartUpTheClearCommandsExchangeGoesToTheStatusUpdate) {
    h.run_until(3.5);  // the EFC query's echo has come back
    EXPECT_EQ(h.monitor.state.query_toggle, 1);
    EXPECT_NE(h.screen.row_text(24).find("1PPS:"), std::string::npos);
    EXPECT_TRUE(h.monitor.state.efc_text.empty());
}

TEST_F(Polling, AfterASpeedEntryTheLastAnswerGoesToTheOtherBranchThenRoutingSettles) {
    // At 8.5 s the status query of 6 s has been answered; its screen waits in the buffer.
    h.type_at(8.5, "s30\r");
    h.run_until(17);
    const std::vector<Sent> sent = commands_sent(h.serial);
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[3].text, "*CLS");  // the clear command again, right after the entry
    EXPECT_EQ(sent[4].text, ":DIAG:ROSC:EFC:ABS?");
    EXPECT_NEAR(sent[4].time_s - sent[3].time_s, 8, 0.001);  // the new period, from the re-arm
    EXPECT_EQ(h.monitor.state.update_interval, 30);
    EXPECT_EQ(h.monitor.timer.period_s(), 8);
}

TEST_F(Polling, TheStatusScreenCapturedAsEfcAfterASpeedEntryShowsItsSecondCharacters) {
    h.type_at(8.5, "s30\r");
    h.run_until(9);  // the clear command's echo dispatched the waiting status screen
    EXPECT_EQ(h.monitor.state.efc_text, "ABCDEF");
}

TEST_F(Polling, ErrorPromptAnswersAreDispatchedToo) {
    receiver.set_answer([](const std::string&) { return ScriptedReceiver::kErrorAnswer; });
    h.run_until(7);
    // The EFC query's "E-113>" waits until the status query's echo ends, and is captured.
    EXPECT_EQ(h.monitor.state.efc_text, "-113>:");
    EXPECT_EQ(h.monitor.state.reply_buffer, "E-113>");  // the status query's, waiting
}

TEST_F(Polling, ASilentReceiverLeavesTheQueriesGoingAndTheChartWrapsAfter2544StatusQueries) {
    receiver.set_silent(true);
    h.run_until(6.0 * 2543 + 1);
    EXPECT_EQ(h.monitor.state.chart_column, 638.75F);
    EXPECT_EQ(h.monitor.state.chart_wrapped, 0);
    MonitorHarness later;
    later.write_settings("1", "9600", 12, 0);
    later.run_until(6.0 * 2544 + 1);
    EXPECT_EQ(later.monitor.state.chart_column, 3);
    EXPECT_EQ(later.monitor.state.chart_wrapped, 1);
}

TEST(Keys, EscEndsTheProgramWithStatusZeroAndClosesTheLine) {
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.type_at(1, "\x1b");
    EXPECT_EQ(h.run_until(10), 0);
    EXPECT_FALSE(h.serial.is_open());
    EXPECT_TRUE(h.console.restored());
    EXPECT_LT(h.clock.now(), 2);
}

TEST(Keys, ClosingTheWindowEndsTheProgramLikeEsc) {
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.at(1, [&h] { h.console.request_close(); });
    EXPECT_EQ(h.run_until(10), 0);
    EXPECT_FALSE(h.serial.is_open());
}

// An entry opened by any of them would show its prompt in the echo area and stop the polling
// until Enter.
TEST(Keys, UpperCaseSAndExtendedKeysOpenNoPromptAndPollingGoesOn) {
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.at(1, [&h] {
        h.console.type("S");
        h.console.type(std::string("\0;", 2));     // F1
        h.console.type(std::string("\0\x1f", 2));  // Alt+S, Ctrl+S or Super+S
        h.console.type("q");
    });
    EXPECT_EQ(h.run_until(10), MonitorHarness::kStopped);
    EXPECT_EQ(h.screen.row_text(21).find("SPEED"), std::string::npos) << h.screen.row_text(21);
    int queries_after_the_keys = 0;
    for (const Sent& sent : commands_sent(h.serial)) {
        if (sent.time_s <= 1) continue;
        EXPECT_NE(sent.text, "*CLS") << "polling was restarted";
        if (sent.text != "*CLS") ++queries_after_the_keys;
    }
    EXPECT_EQ(queries_after_the_keys, 3);  // at 3, 6 and 9 s
    EXPECT_EQ(h.monitor.state.update_interval, 12);
    EXPECT_EQ(h.monitor.timer.period_s(), 3);
}

struct SpeedCase {
    const char* name;
    std::string typed;
    float interval_s;
    double period_s;
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << c.name;
}

class SpeedEntry : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedEntry, SetsTheIntervalRaisedToTwelveAndRestartsPolling) {
    const SpeedCase c = GetParam();
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.type_at(1, "s" + c.typed + "\r");
    EXPECT_EQ(h.run_until(2), MonitorHarness::kStopped);
    EXPECT_EQ(h.monitor.state.update_interval, c.interval_s);
    EXPECT_EQ(h.monitor.timer.period_s(), c.period_s);
    EXPECT_EQ(h.serial.written_text(), "*CLS\r*CLS\r");
}

INSTANTIATE_TEST_SUITE_P(Typed, SpeedEntry,
                         ::testing::Values(SpeedCase{"thirty", "30", 30, 8},
                                           SpeedCase{"five_raised_to_twelve", "5", 12, 3},
                                           SpeedCase{"empty_line_gives_twelve", "", 12, 3},
                                           SpeedCase{"blank_inside_the_digits", "1 5", 15, 4},
                                           SpeedCase{"esc_clears_the_line",
                                                     "9\x1b"
                                                     "20",
                                                     20, 5}),
                         testing::CaseName());

TEST(SpeedEntryScreen, ARefusedLineAsksAgainBelowAndTheOldIntervalStays) {
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.type_at(1, "s12abc\r30\r");
    h.run_until(2);
    // Row 21 is the echo area again once the clear command went out; the rows below keep the
    // dialogue until the panel covers them.
    EXPECT_EQ(h.screen.row_text(22).substr(0, 15), "Redo from start");
    EXPECT_EQ(h.screen.row_text(23).substr(0, 11), "SPEED: ? 30");
    EXPECT_EQ(h.monitor.state.update_interval, 30);
}

TEST(SpeedEntryScreen, AnIntervalWhosePeriodPassesADayKeepsTheOldTimer) {
    MonitorHarness h;
    h.write_settings("1", "9600", 12, 0);
    h.type_at(1, "s400000\r");
    h.run_until(4.5);
    EXPECT_EQ(h.monitor.state.update_interval, 400000);
    EXPECT_EQ(h.monitor.timer.period_s(), 3);
    // The old countdown goes on: the first poll still comes at 3 s.
    const std::vector<Sent> sent = commands_sent(h.serial);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].text, ":DIAG:ROSC:EFC:ABS?");
    EXPECT_NEAR(sent[2].time_s, 3, 0.001);
}

}  // namespace
}  // namespace rivo
