/*
 * Checks how the fleet program's arguments become either options to run with or an exit status and
 * a text to print. A result with run set carries the options; otherwise error or output holds the
 * text, with status 2 for a wrong command line and 0 for help and version. Durations are also
 * tested on their own.
 */
#include "programs/fleet/fleet_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivo {
namespace {

TEST(FleetOptions, ReadsWhatTheyAskFor) {
    const FleetCommandLine line = parse_fleet_options(
        {"--mqtt", "fleet@broker.lan:1884", "--mqtt-topic-root", "lab/rivo", "--forget-after",
         "7d", "--http", "0.0.0.0:9200", "--events", "e.jsonl", "--notify-after", "120"});
    // Stops the test on a refused command line, because http is dereferenced below without a check
    // of its own.
    ASSERT_TRUE(line.run) << line.error;
    const FleetOptions& o = line.options;
    EXPECT_EQ(o.mqtt.user, "fleet");
    EXPECT_EQ(o.mqtt.host, "broker.lan");
    EXPECT_EQ(o.mqtt.port, 1884);
    EXPECT_EQ(o.topic_root, "lab/rivo");
    EXPECT_EQ(o.forget_after_s, 7 * 86400.0);
    EXPECT_EQ(o.http->host, "0.0.0.0");
    EXPECT_EQ(o.http->port, 9200);
    EXPECT_EQ(o.events_path, "e.jsonl");
    EXPECT_EQ(o.notify_after_s, 120);
    EXPECT_FALSE(o.once);
}

// Every wrong command line ends with status 2 and one line naming what is wrong.
TEST(FleetOptions, AWrongCommandLineSaysWhatIsWrong) {
    // Apart from the first row, a broker is named each time, so that its absence is not what gets
    // reported. The second member is a part of the message, not the whole of it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "give the broker with --mqtt"},
        {{"--mqtt", "a:99999"}, "give a port from 1 to 65535"},
        {{"--mqtt", "a", "--mqtt-topic-root", "rivo/+"}, "without +, #"},
        {{"--mqtt", "a", "--mqtt-topic-root", "homeassistant"}, "homeassistant/"},
        {{"--mqtt", "a", "--forget-after", "soon"}, "give a duration"},
        {{"--mqtt", "a", "--forget-after", "0"}, "give a duration"},
        {{"--mqtt", "a", "--notify-after", "-1"}, "give seconds from 0 to 86400"},
        {{"--mqtt", "a", "--mqtt-password-file", "p"}, "needs a user"},
        {{"--mqtt", "a", "--json"}, "--json goes with --once"},
        {{"--mqtt", "a", "--web-config", "web.yml"}, "give --http too"},
        {{"--mqtt", "a", "--once", "--http", "9200"}, "do not go with it"},
        {{"--mqtt", "a", "--once", "--on-event", "/bin/true"}, "do not go with it"},
        {{"--mqtt", "a", "extra"}, "extra operand"},
    };
    for (const auto& [args, says] : cases) {
        const FleetCommandLine line = parse_fleet_options(args);
        EXPECT_FALSE(line.run) << says;
        EXPECT_EQ(line.exit_status, 2) << says;
        EXPECT_NE(line.error.find(says), std::string::npos) << line.error;
    }
}

TEST(FleetOptions, DurationsTakeTheirUnits) {
    // A number without a unit counts as seconds, and a fraction may go with a unit: 1.5h is 1.5 *
    // 3600 = 5400.
    const std::pair<const char*, double> good[] = {
        {"90", 90}, {"90s", 90}, {"15m", 900}, {"12h", 43200}, {"7d", 604800}, {"1.5h", 5400}};
    for (const auto& [text, seconds] : good) EXPECT_EQ(parse_duration(text), seconds) << text;
    // A unit needs a number before it, and signs, inner spaces and unknown units are refused. A
    // fraction is not in itself the reason for refusing 0.5, as 1.5h is accepted.
    for (const char* bad : {"", "d", "5w", "-3h", "0.5", "1e99", "3 h", "h3"})
        EXPECT_FALSE(parse_duration(bad)) << bad;
}

TEST(FleetOptions, HelpAndVersionEndAtOnceWithStatusZero) {
    // No broker is given, yet this is no error: help ends the parse before that requirement
    // matters.
    const FleetCommandLine help = parse_fleet_options({"--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("--forget-after"), std::string::npos);
    EXPECT_NE(parse_fleet_options({"--version"}).output.find("rivo-fleet "), std::string::npos);
}

}  // namespace
}  // namespace rivo
