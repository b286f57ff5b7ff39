// The settings options stand in for the settings file's fields: a monitor started with them
// is, to the picture, the wire and its timing, the monitor of a settings file holding those
// fields (start-up's clamping of the interval included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/monitor/options.hpp"
#include "core/monitor_program.hpp"
#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/same_run.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;

constexpr double kRunLength_s = 120;

MonitorOptions options_of(const std::vector<std::string>& args) {
    const MonitorCommandLine parsed = parse_monitor_options(args);
    EXPECT_TRUE(parsed.run) << parsed.error;
    return parsed.options;
}

// settings: the file's bytes, or nothing for no file at all.
void run(MonitorHarness& h, const char* settings) {
    if (settings != nullptr) h.write_settings_text(settings);
    sim::ReceiverConfig config;
    config.scenario = sim::Scenario::satellites;
    testing::SimLink link(h.serial, h.clock, config);
    ASSERT_EQ(h.run_until(kRunLength_s), MonitorHarness::kStopped) << h.errors.str();
}

TEST(SettingsOptions, MakeTheMonitorOfAFileWithTheirFields) {
    const struct {
        const char* what;
        const char* file;   // the file the options' run is compared with
        const char* other;  // the file beside the options, or nullptr for none
        std::vector<std::string> args;
    } cases[] = {
        {"every field over another file",
         "1,9600,14,0.05,0\r\n",
         "2,4800,60,1,x\r\n",
         {"--port", "1", "--speed", "9600", "--interval", "14", "--delay", "0.05"}},
        {"an interval below 12, raised as the file's",
         "1,9600,5,0.05,0\r\n",
         "1,9600,30,0.05,0\r\n",
         {"--interval", "5"}},
        {"a port and no file: the example's fields",
         "1\r\n9600\r\n30\r\n0.05\r\n0\r\n",
         nullptr,
         {"--port", "1"}},
        {"a port, a speed and no file", "1,4800,30,0.05,0", nullptr, {"--port=1", "--speed=4800"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorHarness from_file;
        run(from_file, c.file);
        MonitorHarness from_options(12 * 3600.0, options_of(c.args));
        run(from_options, c.other);
        EXPECT_EQ(testing::first_difference(from_file, from_options), "");
        EXPECT_EQ(from_file.monitor.state.update_interval,
                  from_options.monitor.state.update_interval);
        EXPECT_GT(from_options.monitor.reports_drawn, 3);
        EXPECT_EQ(from_options.errors.str(), "");
    }
}

// A settings file named on purpose must be there, and without --port a missing file is the
// fatal "File not found" as ever; the hint line says what to do.
TEST(SettingsOptions, AMissingFileIsStillFatalWithoutAPortOrWhenNamed) {
    for (const auto& args : {std::vector<std::string>{"--speed", "9600"},
                             std::vector<std::string>{"--port", "1", "--settings", "RIVO.SET"}}) {
        MonitorHarness h(12 * 3600.0, options_of(args));
        h.console.set_poll_hook([&h] {
            if (h.console.keys_left() == 0) h.console.type("x");  // the key the report asks for
        });
        EXPECT_EQ(run_monitor(h.monitor, h.errors), 1);
        EXPECT_TRUE(h.errors.str().ends_with("\nrivo-monitor: File not found\n")) << h.errors.str();
        EXPECT_EQ(h.serial.open_count(), 0);
    }
}

}  // namespace
}  // namespace rivo
