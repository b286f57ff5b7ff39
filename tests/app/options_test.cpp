#include "app/options.hpp"

#include <gtest/gtest.h>

namespace rivo {
namespace {

TEST(MonitorOptions, NoArgumentsIsThePlainMonitor) {
    const MonitorCommandLine parsed = parse_monitor_options({});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.settings_path, "RIVO.SET");
    EXPECT_EQ(parsed.options.log_path, "");
    EXPECT_EQ(parsed.options.record_path, "");
}

TEST(MonitorOptions, ReadsEveryOptionInBothSpellings) {
    const MonitorCommandLine parsed = parse_monitor_options(
        {"--settings", "/etc/rivo/a.set", "--log", "-", "--record=session.txt"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.settings_path, "/etc/rivo/a.set");
    EXPECT_EQ(parsed.options.log_path, "-");
    EXPECT_EQ(parsed.options.record_path, "session.txt");
}

TEST(MonitorOptions, HelpAndVersionEndAtOnceOnStandardOutput) {
    const MonitorCommandLine help = parse_monitor_options({"--log", "x.csv", "--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exit_status, 0);
    for (const char* option : {"--settings FILE", "--log FILE", "--record FILE", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << " in " << help.output;

    const MonitorCommandLine version = parse_monitor_options({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output, std::string("rivo-monitor ") + monitor_version() + "\n");
}

TEST(MonitorOptions, BadCommandLinesSayWhatIsWrongOnOneLineWithStatusTwo) {
    struct Row {
        std::vector<std::string> args;
        const char* says;
    };
    const Row rows[] = {
        {{"--bogus"}, "--bogus"},    {{"--log"}, "--log"},
        {{"--record="}, "--record"}, {{"--settings", ""}, "--settings needs a file name"},
        {{"stray"}, "stray"},        {{"-x"}, "-x"},
    };
    for (const Row& row : rows) {
        const MonitorCommandLine parsed = parse_monitor_options(row.args);
        EXPECT_FALSE(parsed.run) << row.says;
        EXPECT_EQ(parsed.exit_status, 2) << row.says;
        EXPECT_NE(parsed.error.find(row.says), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace rivo
