// Faults the monitor must survive, in fake time against the receiver model: whatever the line,
// the settings file or the user throws at it, it keeps running, its record keeps its rules
// (CheckedMonitor checks them at every check point and key poll), and the panel shows fresh
// values again within two poll cycles once good replies come back. Each case prints the time
// that took, tagged "recovery_s", so the figures can be quoted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/settings_file.hpp"
#include "base/failure.hpp"
#include "sim/fault.hpp"
#include "tests/support/checked_monitor.hpp"
#include "tests/support/monitor_byte_script.hpp"
#include "tests/support/named_cases.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

using testing::CheckedMonitor;
using testing::SimLink;
using namespace std::string_literals;

constexpr const char* kGoodSettings = "1\r\n9600\r\n12\r\n0.05\r\n0\r\n";
constexpr double kPeriodS = 3;                // update interval 12
constexpr double kPollCycleS = 2 * kPeriodS;  // one EFC and one status query

// The receiver's uptime as the panel shows it (status line 24 at row 28, column 50), in whole
// seconds; nothing when that row holds anything else, as after a misread answer.
std::optional<double> shown_uptime_s(const Screen& screen) {
    const std::string text = screen.row_text(28).substr(49, 25);
    long long days = 0, hours = 0, minutes = 0, seconds = 0;
    char after = 0;
    if (std::sscanf(text.c_str(), "Uptime %lldd %lld:%lld:%lld%c", &days, &hours, &minutes,
                    &seconds, &after) < 4) {
        return std::nullopt;
    }
    return ((days * 24.0 + hours) * 60 + minutes) * 60 + seconds;
}

// A checked monitor against the receiver model at 9600 bit/s, with actions at fake times and
// a watch for the first key poll at which the panel shows a status screen the receiver made at
// or after a given time.
struct FaultRun {
    explicit FaultRun(const std::string& settings = kGoodSettings) : m(settings) {
        m.set_key_poll_action([this] { on_key_poll(); });
    }

    void at(double at_s, std::function<void()> action) { actions.push_back({at_s, action}); }
    // Good replies come back once the line has caught up at or after from_s: the first key poll
    // with nothing on its way, since answers to queries sent during a fault queue up behind it.
    void watch_from(double from_s) { watch_start_s = from_s; }
    int run(double until_s) { return m.run(until_s); }

    // Seconds from the watch's start to fresh values on the panel.
    std::optional<double> recovery_s() const {
        if (!fresh_at_s) return std::nullopt;
        return *fresh_at_s - *fresh_after_s;
    }
    // Seconds from the watch's start to the line catching up.
    double catch_up_s() const {
        return fresh_after_s && watch_start_s ? *fresh_after_s - *watch_start_s : 0;
    }

    CheckedMonitor m;
    SimLink link{m.serial, m.clock};
    std::optional<double> watch_start_s;
    std::optional<double> fresh_after_s;
    std::optional<double> fresh_at_s;

  private:
    struct Action {
        double at_s;
        std::function<void()> action;
        bool done = false;
    };

    void on_key_poll() {
        // The fatal report waits for a key: give it one when it asks.
        if (!m.monitor.flow.recovery_installed() && m.console.keys_left() == 0) m.console.type("x");
        for (Action& a : actions) {
            if (!a.done && m.clock.now() >= a.at_s) {
                a.done = true;
                a.action();
            }
        }
        const double now_s = m.clock.now();
        if (watch_start_s && !fresh_after_s && now_s >= *watch_start_s &&
            m.serial.scripted_pending() == 0 && m.serial.bytes_waiting() == 0) {
            fresh_after_s = now_s;
        }
        if (fresh_after_s && !fresh_at_s) {
            const std::optional<double> uptime = shown_uptime_s(m.screen);
            if (uptime && *uptime >= std::ceil(*fresh_after_s)) fresh_at_s = m.clock.now();
        }
    }

    std::vector<Action> actions;
};

void report_recovery(const std::string& tag, const FaultRun& run) {
    const std::optional<double> recovery = run.recovery_s();
    std::printf("recovery_s %s=%s (line caught up %.2f s after the fault)\n", tag.c_str(),
                recovery ? std::to_string(*recovery).c_str() : "never", run.catch_up_s());
}

// Line faults ---------------------------------------------------------------------------------

// A fault started at 30 s (mid-run, the panel already live); returns when it is over, i.e.
// from when the receiver's replies are good again.
struct LineFault {
    const char* name;
    std::function<double(FaultRun&)> start;
};

double inject_model_fault(FaultRun& run, sim::FaultKind kind, long long amount) {
    run.link.inject(kind, amount);
    const double now_s = run.m.clock.now();
    // Bytes put on the line end with the last of them; silence ends after its seconds.
    return kind == sim::FaultKind::silence ? now_s + static_cast<double>(amount)
                                           : std::max(now_s, run.m.serial.last_arrival_s());
}

const LineFault kLineFaults[] = {
    {"noise", [](FaultRun& r) { return inject_model_fault(r, sim::FaultKind::noise, 3000); }},
    // 40,000 characters without a prompt: about 42 s at 9600 bit/s.
    {"long_line",
     [](FaultRun& r) { return inject_model_fault(r, sim::FaultKind::long_line, 40000); }},
    // 6000 bytes at one moment, past the 4096-byte receive queue: the read after the overflow
    // fails and is skipped.
    {"burst", [](FaultRun& r) { return inject_model_fault(r, sim::FaultKind::burst, 6000); }},
    {"silence_60s", [](FaultRun& r) { return inject_model_fault(r, sim::FaultKind::silence, 60); }},
    // Forty bytes received with framing errors, one every 10 ms, amid the receiver's replies.
    {"line_errors",
     [](FaultRun& r) {
         double at_s = r.m.clock.now();
         for (int i = 0; i < 40; ++i) {
             at_s += 0.01;
             r.m.serial.arrive_with_line_error(static_cast<unsigned char>('A' + i % 26), at_s);
         }
         return at_s;
     }},
};

void PrintTo(const LineFault& fault, std::ostream* out) {
    *out << fault.name;
}

class LineFaults : public ::testing::TestWithParam<LineFault> {};

TEST_P(LineFaults, TheMonitorKeepsRunningAndShowsFreshValuesWithinTwoPollCycles) {
    const LineFault& fault = GetParam();
    FaultRun run;
    double fault_end_s = 0;
    run.at(30, [&] {
        fault_end_s = fault.start(run);
        run.watch_from(fault_end_s);
    });
    const double until_s = 30 + 60 + 42 + 4 * kPollCycleS;
    EXPECT_EQ(run.run(until_s), CheckedMonitor::kStopped) << run.m.errors.str();
    EXPECT_EQ(run.m.broken(), "");
    report_recovery(fault.name, run);
    ASSERT_TRUE(run.recovery_s()) << "panel never fresh after the fault ended at " << fault_end_s;
    EXPECT_LE(*run.recovery_s(), 2 * kPollCycleS);
}

INSTANTIATE_TEST_SUITE_P(Faults, LineFaults, ::testing::ValuesIn(kLineFaults), testing::CaseName());

TEST(LineFaults, RandomBytesAtEveryPointOfTheCycleLeaveTheMonitorRecovering) {
    // Noise landing on every phase of a poll cycle: in an answer, an echo, a pause.
    for (double start_s = 30; start_s < 30 + kPollCycleS; start_s += 0.75) {
        FaultRun run;
        run.at(start_s,
               [&] { run.watch_from(inject_model_fault(run, sim::FaultKind::noise, 500)); });
        EXPECT_EQ(run.run(start_s + 5 * kPollCycleS), CheckedMonitor::kStopped);
        EXPECT_EQ(run.m.broken(), "") << "noise at " << start_s;
        ASSERT_TRUE(run.recovery_s()) << "noise at " << start_s;
        EXPECT_LE(*run.recovery_s(), 2 * kPollCycleS) << "noise at " << start_s;
    }
}

// Settings files -----------------------------------------------------------------------------

// What a settings file leads to: a running monitor with this update interval, or the fatal
// report with this message. A running one either polls (fresh values within two poll cycles
// of its own period from the start) or, when its period cannot be set, never polls.
struct SettingsCase {
    const char* name;
    std::string bytes;
    float interval_s;           // when it runs
    const char* fatal_message;  // when it does not ("" when it runs)
    bool polls = true;
};

const SettingsCase kSettingsCases[] = {
    // The port and speed fields are junk too: the serial line refuses them.
    {"binary_junk", "\x7f\x01\xff\r\n\x80\x81\r\n\xfe\xfd\r\n\x02\x03\r\n\x9b"s, 0,
     message::kBadFileName},
    {"binary_junk_after_good_line_fields", "1\r\n9600\r\n\xfe\xfd\r\n\x02\x03\r\n\x9b"s, 12, ""},
    {"line_speed_not_listed", "1\r\n9601\r\n12\r\n0\r\n0\r\n", 0, message::kBadFileName},
    {"port_not_known", "COM1\r\n9600\r\n12\r\n0\r\n0\r\n", 0, message::kDeviceUnavailable},
    // Zeros are passed over wherever they stand.
    {"junk_with_zeros",
     "\0\0"
     "1\0\r\n96\0"
     "00\r\n\0"
     "14\r\n0\r\n\0x"s,
     14, ""},
    {"no_line_ends", "1,9600,30,0.05,0", 30, ""},
    {"spaces_between_numbers", "1 , 9600 , 18 0 , x", 18, ""},
    {"negative_numbers", "1\r\n9600\r\n-40\r\n-3\r\n0\r\n", 12, ""},
    {"letters_for_numbers", "1\r\n9600\r\nfast\r\nnone\r\n0\r\n", 12, ""},
    {"number_beyond_single", "1\r\n9600\r\n1e39\r\n0\r\n0\r\n", 0, message::kOverflow},
    {"huge_digit_run", "1\r\n9600\r\n" + std::string(400, '9') + "\r\n0\r\n0\r\n", 0,
     message::kOverflow},
    // Fits single precision, but its period passes a day: the timer refuses it and never runs.
    {"interval_too_long_for_the_timer", "1\r\n9600\r\n3e38\r\n0\r\n0\r\n", 3e38F, "", false},
    {"line_feeds_only", "1\n9600\n12\n0\n0\n", 0, message::kInputPastEnd},
    {"empty", "", 0, message::kInputPastEnd},
    {"ctrl_z_early",
     "1\r\n96\x1a"
     "00\r\n12\r\n0\r\n0\r\n",
     0, message::kInputPastEnd},
    {"huge_port_line", std::string(100000, 'A') + "\r\n9600\r\n12\r\n0\r\n0\r\n", 0,
     message::kSettingsTooLong},
    // Each character waits 10^30 s: the first character of the clear command never ends its
    // pause, so nothing is ever polled, but the monitor stays alive.
    {"huge_character_delay", "1\r\n9600\r\n12\r\n1e30\r\n0\r\n", 12, "", false},
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFiles : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFiles, RunOrEndWithAClearReportButNeverCrash) {
    const SettingsCase& c = GetParam();
    FaultRun run(c.bytes);
    run.watch_from(0);
    const int status = run.run(60);
    EXPECT_EQ(run.m.broken(), "");
    if (*c.fatal_message != '\0') {
        EXPECT_EQ(status, 1);
        EXPECT_NE(run.m.errors.str().find(c.fatal_message), std::string::npos)
            << run.m.errors.str();
        return;
    }
    ASSERT_EQ(status, CheckedMonitor::kStopped) << run.m.errors.str();
    EXPECT_EQ(run.m.monitor.state.update_interval, c.interval_s);
    if (!c.polls) {
        EXPECT_EQ(run.m.serial.written_text().find(':'), std::string::npos);  // no query went out
        return;
    }
    report_recovery(std::string("settings_") + c.name, run);
    ASSERT_TRUE(run.recovery_s());
    const double cycle_s = 2 * run.m.monitor.timer.period_s();
    EXPECT_LE(*run.recovery_s(), 2 * cycle_s);
}

INSTANTIATE_TEST_SUITE_P(OddFiles, SettingsFiles, ::testing::ValuesIn(kSettingsCases),
                         testing::CaseName());

// The SPEED prompt ---------------------------------------------------------------------------

// Keys typed after "s" at 20 s (all at once; refused lines are followed by one that is taken),
// and the update interval and timer period they lead to.
struct SpeedCase {
    const char* name;
    std::string typed;
    float interval_s;
    double period_s;
};

const SpeedCase kSpeedCases[] = {
    {"thirty", "30\r", 30, 8},
    {"empty_line", "\r", 12, 3},
    {"letters_after_the_number", "12abc\r20\r", 20, 5},
    {"beyond_single_precision", "1e39\r15\r", 15, 4},
    {"period_past_a_day", "1e30\r", 1e30F, 3},  // taken, but the timer keeps its old period
    {"ten_characters_kept_of_a_long_line", "99999999999999\r", 9999999999.0F, 3},
    {"negative", "-7\r", 12, 3},
    {"esc_and_backspace_edit",
     "55\x1b"
     "2\b4\r",
     12, 3},
    {"point_alone_then_number", ".\r13\r", 13, 3},
    {"blanks_around_digits", "  1 8  \r", 18, 4},
    {"nan_then_number", "nan\r16\r", 16, 4},
    {"hexadecimal_then_empty", "0x1F\r\r", 12, 3},
    {"control_and_high_bytes_then_number", "\x01\x7f\xff\xe9\t\r\0;22\r"s, 22, 6},
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << c.name;
}

class SpeedPrompt : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedPrompt, AnyTypedLineLeavesTheMonitorPollingWithFreshValues) {
    const SpeedCase& c = GetParam();
    FaultRun run;
    run.at(20, [&] {
        run.m.console.type("s");
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            // A 0 byte starts a key with an extended code: it and the next byte are one key.
            const std::size_t length = c.typed[i] == '\0' ? 2 : 1;
            run.m.console.type(c.typed.substr(i, length));
            i += length - 1;
        }
    });
    // The entry takes every key at the same fake moment; fresh values count from then.
    run.at(20.01, [&] { run.watch_from(20); });
    const double until_s = 20 + 4 * 2 * c.period_s + 2;
    EXPECT_EQ(run.run(until_s), CheckedMonitor::kStopped) << run.m.errors.str();
    EXPECT_EQ(run.m.broken(), "");
    EXPECT_EQ(run.m.monitor.state.update_interval, c.interval_s);
    EXPECT_EQ(run.m.monitor.timer.period_s(), c.period_s);
    report_recovery(std::string("speed_") + c.name, run);
    ASSERT_TRUE(run.recovery_s());
    EXPECT_LE(*run.recovery_s(), 2 * 2 * c.period_s);
}

INSTANTIATE_TEST_SUITE_P(TypedLines, SpeedPrompt, ::testing::ValuesIn(kSpeedCases),
                         testing::CaseName());

// The fuzzer's corpus ------------------------------------------------------------------------

// Every script kept in fuzz/corpus/fuzz_monitor (the recorded exchanges and every finding's
// regression case) runs to its end with the rules kept.
TEST(FuzzCorpus, EveryMonitorScriptRunsToItsEndWithTheRulesKept) {
    const std::filesystem::path folder =
        std::filesystem::path(RIVO_SOURCE_DIR) / "fuzz/corpus/fuzz_monitor";
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string script((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
        const testing::ScriptRun run = testing::run_byte_script(script);
        EXPECT_EQ(run.broken, "") << entry.path();
        EXPECT_TRUE(run.status == CheckedMonitor::kStopped || (run.quit_typed && run.status == 0))
            << entry.path() << " ended with " << run.status;
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

// The recorded exchanges do reach the panel: a script of the receiver's own answers (EFC,
// status, EFC, 3 s apart), replayed with no far end, draws the status screen it carried.
TEST(FuzzCorpus, TheRecordedSteadyExchangesDrawTheReceiversStatus) {
    std::ifstream file(
        std::filesystem::path(RIVO_SOURCE_DIR) / "fuzz/corpus/fuzz_monitor/steady_exchanges",
        std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    const testing::ScriptRun run = testing::run_byte_script(script);
    EXPECT_EQ(run.broken, "");
    EXPECT_GT(run.end_s, 9);
    EXPECT_FALSE(run.track_text.empty());
    EXPECT_NE(run.track_text.find_first_of("0123456789"), std::string::npos) << run.track_text;
}

// A script's model byte starts the receiver model part way through its scenario, so that a run
// of a minute meets each of its phases.
TEST(FuzzScript, TheModelByteStartsTheReceiverInEachPhaseOfItsScenario) {
    struct Case {
        int model_byte;  // scenario + 4 * (start / 300 s)
        float lock_code;
    };
    const Case cases[] = {
        {1, 1},               // power-up from switch-on: warming up
        {1 + 4 * 1, 3},       // power-up, on for 300 s: recovering
        {1 + 4 * 2, 4},       // power-up, on for 600 s: locked
        {2 + 4 * 2, 4},       // holdover, on for 600 s: still locked
        {2 + 4 * 3, 2},       // holdover, on for 900 s: holding over
        {2 + 4 * 6, 3},       // holdover, on for 1800 s: recovering
        {2 + 4 * 7, 4},       // holdover, on for 2100 s: locked again
        {2 + 32 + 4 * 3, 2},  // another seed, the same phase
    };
    for (const Case& c : cases) {
        const std::string script =
            testing::ByteScriptWriter(12, 0, testing::ByteScriptWriter::FarEnd::receiver_model,
                                      c.model_byte)
                .advance_s(40)
                .bytes();
        const testing::ScriptRun run = testing::run_byte_script(script);
        EXPECT_EQ(run.broken, "") << c.model_byte;
        EXPECT_EQ(run.status_code, c.lock_code) << "model byte " << c.model_byte;
    }
}

}  // namespace
}  // namespace rivo
