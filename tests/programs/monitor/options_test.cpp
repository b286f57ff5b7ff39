/*
 * Checks how the monitor's arguments turn into options, and what is derived from those options.
 * Parsing gives a result whose run flag tells whether to start; if it is false, exit_status and
 * either output or error say how to end. Further tests pass the parsed options on to the functions
 * that name the receiver, summarise the options for an event, stand in for settings file fields
 * and word the headless start line. Those derived texts are mostly compared in full, while error
 * messages are matched by a part.
 */
#include "programs/monitor/options.hpp"

#include <gtest/gtest.h>

namespace rivo {
namespace {

TEST(MonitorOptions, NoArgumentsIsThePlainMonitor) {
    const MonitorCommandLine parsed = parse_monitor_options({});
    ASSERT_TRUE(parsed.run) << parsed.error;
    // The default is a relative name; settings_given turns it into an absolute path for display,
    // as a later test checks.
    EXPECT_EQ(parsed.options.settings_path, "RIVO.SET");
    EXPECT_EQ(parsed.options.log_path, "");
    EXPECT_EQ(parsed.options.record_path, "");
    EXPECT_FALSE(parsed.options.headless);
    EXPECT_FALSE(parsed.options.http);  // no socket
    EXPECT_EQ(parsed.options.snapshot_path, "");
}

TEST(MonitorOptions, ReadsTheServiceOptions) {
    const MonitorCommandLine parsed =
        parse_monitor_options({"--headless", "--http", "8080", "--snapshot=/srv/www/rivo.png"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_TRUE(parsed.options.headless);
    // Fatal on purpose: the next lines dereference http, which is empty unless --http was given.
    ASSERT_TRUE(parsed.options.http);
    EXPECT_EQ(parsed.options.http->host, "127.0.0.1");  // this machine only, unless asked
    EXPECT_EQ(parsed.options.http->port, 8080);
    EXPECT_EQ(parsed.options.snapshot_path, "/srv/www/rivo.png");
}

TEST(MonitorOptions, TakesHttpAddressesAsNamesIpv4AndBracketedIpv6) {
    // A number alone is a port, and the host is then 127.0.0.1. The brackets around an IPv6
    // address set its colons apart from the one before the port and are not kept in host. Ports 0
    // and 65535 are the two ends of the accepted range.
    const struct {
        const char* text;
        const char* host;
        int port;
    } rows[] = {{"0", "127.0.0.1", 0},
                {"0.0.0.0:9100", "0.0.0.0", 9100},
                {"monitor.local:80", "monitor.local", 80},
                {"[::1]:8080", "::1", 8080},
                {"[::]:65535", "::", 65535}};
    for (const auto& row : rows) {
        const MonitorCommandLine parsed = parse_monitor_options({"--http", row.text});
        // Also protects the dereferences below; a failure ends the whole test, not just this row.
        ASSERT_TRUE(parsed.run) << row.text << ": " << parsed.error;
        EXPECT_EQ(parsed.options.http->host, row.host) << row.text;
        EXPECT_EQ(parsed.options.http->port, row.port) << row.text;
    }
}

TEST(MonitorOptions, ReadsEveryOptionInBothSpellings) {
    // A value may follow as the next argument or after an equals sign. The lone "-" after --log is
    // taken as its value, not as an option or an operand.
    const MonitorCommandLine parsed = parse_monitor_options(
        {"--settings", "/etc/rivo/a.set", "--log", "-", "--record=session.txt"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.settings_path, "/etc/rivo/a.set");
    EXPECT_EQ(parsed.options.log_path, "-");
    EXPECT_EQ(parsed.options.record_path, "session.txt");
}

TEST(MonitorOptions, HelpAndVersionEndAtOnceOnStandardOutput) {
    // A valid option before --help does not keep the program running. A wrong one there would,
    // since arguments are read in order: the table of bad command lines has "--bogus --help" end
    // with an error.
    const MonitorCommandLine help = parse_monitor_options({"--log", "x.csv", "--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exit_status, 0);
    for (const char* option : {"--settings FILE", "--log FILE", "--record FILE", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << " in " << help.output;

    const MonitorCommandLine version = parse_monitor_options({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exit_status, 0);
    // The whole output is compared, so the version stands on one line with nothing after it.
    EXPECT_EQ(version.output, std::string("rivo-monitor ") + monitor_version() + "\n");
}

TEST(MonitorOptions, TheHistorySpanIsThirtyDaysUnlessSet) {
    EXPECT_EQ(parse_monitor_options({"--http", "80"}).options.history_days, 30);
    // Given together with --http because --history-days is refused without it.
    const MonitorCommandLine parsed = parse_monitor_options({"--http", "80", "--history-days=7"});
    EXPECT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.history_days, 7);
}

TEST(MonitorOptions, TheReceiverIsNamedByNameOrByThePortsLastPathPart) {
    // Without --name, the name is what follows the last slash of the port's path; with it, the
    // path plays no part.
    EXPECT_EQ(receiver_name(parse_monitor_options({}).options, "/dev/ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(receiver_name(parse_monitor_options({}).options, "/dev/serial/by-id/usb-x-if00"),
              "usb-x-if00");
    EXPECT_EQ(receiver_name(parse_monitor_options({"--name=lab-gps"}).options, "/dev/ttyS0"),
              "lab-gps");
    // A name in UTF-8 past ASCII is a name like any other.
    EXPECT_EQ(receiver_name(parse_monitor_options({"--name=d\u00e4ch"}).options, "/dev/ttyS0"),
              "d\u00e4ch");
}

TEST(MonitorOptions, TheEventOptionsAndWhatTheStartedEventSaysOfThem) {
    const MonitorCommandLine parsed = parse_monitor_options(
        {"--headless", "--events", "-", "--on-event", "/usr/local/bin/hook", "--notify-after",
         "300", "--silent-after", "90", "--alarm-pps", "150", "--alarm-satellites", "4"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    const MonitorOptions& o = parsed.options;
    EXPECT_EQ(o.events_path, "-");
    EXPECT_EQ(o.on_event, "/usr/local/bin/hook");
    EXPECT_EQ(o.notify_after_s, 300);
    EXPECT_EQ(o.silent_after_s, 90);
    EXPECT_EQ(o.alarm_pps_ns, 150);
    EXPECT_EQ(o.alarm_satellites, 4);
    EXPECT_TRUE(wants_events(o));
    // The text is compared in full, with units added to the numbers. It holds no silent-after,
    // although 90 was given above.
    EXPECT_EQ(options_summary(o),
              "headless, events -, on-event /usr/local/bin/hook, notify-after 300 s, alarm-pps "
              "150 ns, alarm-satellites 4");
    // A data log alone is no reason to produce events.
    EXPECT_FALSE(wants_events(parse_monitor_options({"--log", "x.csv"}).options));
}

TEST(MonitorOptions, MqttTakesTheBrokerAndItsCompanionOptions) {
    // The broker is written USER@HOST:PORT, and an IPv6 host takes brackets as it does for --http.
    // The three companion options are accepted only because --mqtt is there too.
    const MonitorCommandLine parsed =
        parse_monitor_options({"--mqtt", "rivo@[::1]:1884", "--mqtt-topic", "lab/gps",
                               "--mqtt-password-file", "pw", "--mqtt-cafile", "ca.pem"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    ASSERT_TRUE(parsed.options.mqtt);
    EXPECT_EQ(parsed.options.mqtt->user, "rivo");
    EXPECT_EQ(parsed.options.mqtt->host, "::1");
    EXPECT_EQ(parsed.options.mqtt->port, 1884);
    EXPECT_EQ(parsed.options.mqtt_topic, "lab/gps");
    EXPECT_EQ(parsed.options.mqtt_password_file, "pw");
    EXPECT_EQ(parsed.options.mqtt_cafile, "ca.pem");
    // Empty rather than a default broker, so code must test mqtt before reading its host or port.
    EXPECT_FALSE(parse_monitor_options({}).options.mqtt);
}

TEST(MonitorOptions, BadCommandLinesSayWhatIsWrongOnOneLineWithStatusTwo) {
    // One refused command line and a part of the message it must give.
    struct Row {
        std::vector<std::string> args;
        const char* says;
    };
    // Rows that test a value's range also give the option it depends on, so that the range is what
    // fails: "--history-days 0" comes with --http, while "--history-days 7" alone tests the
    // missing --http. Limits are tried from just outside, such as 367 days, 61 seconds, port 65536
    // and a name of 65 characters. In the expected texts a doubled backslash stands for one
    // printed backslash, so the byte 0xE9 must show as the four characters \xE9.
    const Row rows[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--bogus=1"}, "unrecognized option '--bogus'"},
        {{"--log"}, "option '--log' requires an argument"},
        {{"--headless=yes"}, "option '--headless' doesn't allow an argument"},
        {{"--record="}, "--record needs a file name"},
        {{"--settings", ""}, "--settings needs a file name"},
        {{"stray"}, "extra operand 'stray'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--http", "65536"}, "invalid argument '65536' for '--http': \"65536\" is not a port"},
        {{"--http", "localhost:"}, "not a port number"},
        {{"--http", "::1:80"}, "an IPv6 address is written [ADDRESS]:PORT"},
        {{"--http", "[::1]80"}, "an IPv6 address is written [ADDRESS]:PORT"},
        {{"--http", "a b:80"}, "not a host name or address"},
        {{"--http", "$(reboot):80"}, "not a host name or address"},
        {{"--http"}, "option '--http' requires an argument"},
        {{"--snapshot="}, "--snapshot needs a file name"},
        {{"--port", "ttyUSB0"}, "invalid argument 'ttyUSB0' for '--port': give 1, 2 or a device"},
        {{"--port="}, "invalid argument '' for '--port'"},
        {{"--speed", "9601"}, "invalid argument '9601' for '--speed': give one of 75, 110,"},
        {{"--speed", ""}, "invalid argument '' for '--speed'"},
        {{"--speed", "+9600"}, "invalid argument '+9600' for '--speed'"},
        {{"--interval", "12abc"}, "invalid argument '12abc' for '--interval'"},
        {{"--interval", "-1"}, "invalid argument '-1' for '--interval'"},
        {{"--interval", "400000"}, "give seconds from 0 to 345600"},  // no poll would ever go
        {{"--delay", "x"}, "invalid argument 'x' for '--delay'"},
        {{"--delay", "61"}, "give seconds from 0 to 60"},
        {{"--bogus", "--help"}, "unrecognized option '--bogus'"},  // read in order, as GNU does
        {{"--http", "80", "--history-days", "0"}, "give whole days from 1 to 366"},
        {{"--http", "80", "--history-days", "367"}, "give whole days from 1 to 366"},
        {{"--http", "80", "--history-days", "1.5"}, "invalid argument '1.5' for '--history-days'"},
        {{"--history-days", "7"}, "--history-days sets what the HTTP view holds: give --http too"},
        {{"--web-config="}, "--web-config needs a file name"},
        {{"--web-config", "web.yml"}, "--web-config sets how the HTTP view is served: give --http"},
        {{"--hide-position"}, "give --http or --snapshot too"},
        {{"--name", ""}, "invalid argument '' for '--name'"},
        {{"--name", "lab/rack"}, "without spaces, /, +, # or quotes"},  // one topic level
        {{"--name", "gps#1"}, "without spaces, /, +, # or quotes"},
        {{"--name", "two words"}, "without spaces, /, +, # or quotes"},
        {{"--name", std::string(65, 'n')}, "give 1 to 64 printable characters"},
        // Bytes that are not UTF-8 (Latin-1's é, a lone continuation byte, an overlong '/', a
        // surrogate), shown as \xHH.
        {{"--name", "caf\xE9"}, "invalid argument 'caf\\xE9' for '--name': not valid UTF-8"},
        {{"--name", "a\x80"}, "'--name': not valid UTF-8"},
        {{"--name", "a\xC0\xAF"}, "'--name': not valid UTF-8"},
        {{"--name", "\xED\xA0\x80"}, "'--name': not valid UTF-8"},
        {{"--mqtt", "h", "--mqtt-topic", "site/\xFF"}, "'--mqtt-topic': not valid UTF-8"},
        {{"--mqtt", "host:99999"}, "invalid argument 'host:99999' for '--mqtt': give a port"},
        {{"--mqtt", "@host"}, "the user name before @ is empty"},
        {{"--mqtt", "::1"}, "in brackets"},
        {{"--mqtt", "h", "--mqtt-topic", "a/#"}, "invalid argument 'a/#' for '--mqtt-topic'"},
        {{"--mqtt-topic", "a"}, "--mqtt-topic sets how MQTT is used: give --mqtt too"},
        {{"--mqtt-cafile", "ca.pem"}, "--mqtt-cafile sets how MQTT is used: give --mqtt too"},
        {{"--mqtt-password-file", "p"}, "--mqtt-password-file sets how MQTT is used"},
        {{"--mqtt", "h", "--mqtt-password-file", "p"}, "needs a user: give --mqtt USER@HOST"},
        {{"--events="}, "--events needs a file name"},
        {{"--on-event", ""}, "--on-event needs a command's path"},
        {{"--notify-after", "-1"}, "invalid argument '-1' for '--notify-after': give seconds"},
        {{"--notify-after", "86401"}, "give seconds from 0 to 86400"},
        {{"--silent-after", "0"}, "invalid argument '0' for '--silent-after': give seconds"},
        {{"--alarm-pps", "0"}, "invalid argument '0' for '--alarm-pps': give nanoseconds"},
        {{"--alarm-pps", "nan"}, "invalid argument 'nan' for '--alarm-pps'"},
        {{"--alarm-satellites", "0"}, "give a whole number from 1 to 99"},
        {{"--alarm-satellites", "4.5"}, "invalid argument '4.5' for '--alarm-satellites'"},
    };
    for (const Row& row : rows) {
        const MonitorCommandLine parsed = parse_monitor_options(row.args);
        EXPECT_FALSE(parsed.run) << row.says;
        EXPECT_EQ(parsed.exit_status, 2) << row.says;
        // A match anywhere in the message is enough, so a row may hold just the telling words.
        EXPECT_NE(parsed.error.find(row.says), std::string::npos) << parsed.error;
        // The message must have no line break at all, not even at its end.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(MonitorOptions, TheLastOfARepeatedOptionWinsAndAPrefixStandsForItsOption) {
    // --log and --speed are each given twice, and --log in both spellings, so the later value wins
    // however it is written. --head is short for --headless, since no other option starts that
    // way.
    const MonitorCommandLine parsed = parse_monitor_options(
        {"--log", "a.csv", "--log=b.csv", "--speed", "4800", "--speed", "9600", "--head"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.log_path, "b.csv");
    EXPECT_EQ(parsed.options.speed, "9600");
    EXPECT_TRUE(parsed.options.headless);
    // Only the last value counts: a wrong one given before it is not looked at.
    EXPECT_TRUE(parse_monitor_options({"--speed", "9601", "--speed", "9600"}).run);
    // "--" ends the options; what follows is an operand, which the monitor takes none of.
    EXPECT_EQ(parse_monitor_options({"--", "--log"}).error, "extra operand '--log'");
    // A prefix shared by several options is an error that lists the candidates. This comparison is
    // exact, so a new option beginning with "--s" changes the expected text.
    EXPECT_EQ(parse_monitor_options({"--s", "x"}).error,
              "option '--s' is ambiguous; possibilities: '--settings' '--speed' '--snapshot' "
              "'--silent-after'");
}

// The settings options are read as the settings file's fields would be: the same number
// conversion and single precision, so that the state they make is the one a file makes.
TEST(MonitorOptions, SettingsOptionsStandInForTheFieldsOfTheFile) {
    // 13.3 and 0.05 have no exact binary form, so the comparisons with 13.3f and 0.05f below fail
    // if the values are kept in double precision.
    const MonitorCommandLine parsed = parse_monitor_options(
        {"--port", "/dev/pts/3", "--speed", "9600", "--interval", "13.3", "--delay", "0.05"});
    ASSERT_TRUE(parsed.run) << parsed.error;
    const SettingsFromCommandLine given = settings_given(parsed.options);
    EXPECT_EQ(given.port_name, "/dev/pts/3");
    EXPECT_EQ(given.line_speed, "9600");
    EXPECT_EQ(given.update_interval, 13.3f);
    EXPECT_EQ(given.character_delay, 0.05f);
    EXPECT_TRUE(given.file_optional);  // a port and no --settings: the file may be missing
    EXPECT_FALSE(given.file_named);
    // The default RIVO.SET is relative, so only the two ends of the path are checked; what lies
    // between depends on the directory the test runs in.
    EXPECT_TRUE(given.shown_path.starts_with("/")) << given.shown_path;
    EXPECT_TRUE(given.shown_path.ends_with("/RIVO.SET")) << given.shown_path;

    // Besides device paths, the port may be the plain number 1 or 2.
    for (const char* port : {"1", "2"}) EXPECT_TRUE(parse_monitor_options({"--port", port}).run);
    const SettingsFromCommandLine named =
        settings_given(parse_monitor_options({"--port", "1", "--settings", "/etc/a.set"}).options);
    // Here --port is given as well, so it is --settings that makes the file required.
    EXPECT_FALSE(named.file_optional);  // a file named on purpose must be there
    EXPECT_TRUE(named.file_named);
    EXPECT_EQ(named.shown_path, "/etc/a.set");

    const SettingsFromCommandLine plain = settings_given(parse_monitor_options({}).options);
    // The four values are empty when their options are absent, which is different from holding a
    // zero. With no port given, the settings file is required.
    EXPECT_FALSE(plain.port_name || plain.line_speed || plain.update_interval ||
                 plain.character_delay || plain.file_optional);
}

TEST(MonitorOptions, AHeadlessStartSaysWhatItDoesAndWhatToAddWhenNothingIsShown) {
    // Filled in directly rather than parsed, so the other members have their defaults and no
    // output is chosen. That is what brings the advice on which options to add.
    MonitorOptions plain;
    plain.headless = true;
    // Port, speed and interval are passed separately; the options supply only the part of the line
    // after the semicolon.
    EXPECT_EQ(headless_start_line(plain, "/dev/ttyUSB0", 9600, 12),
              "headless: port /dev/ttyUSB0 at 9600 bit/s, update interval 12 s; nothing will be "
              "shown or written: add --http [ADDRESS:]PORT to see the picture (or --snapshot "
              "FILE, --log FILE)");
    const MonitorCommandLine outputs = parse_monitor_options(
        {"--headless", "--log", "-", "--http", "9100", "--snapshot", "s.png"});
    // With at least one output the advice gives way to a list of them. The log's "-" is worded as
    // standard output, and the HTTP address shows the default host filled in for a bare port.
    EXPECT_EQ(headless_start_line(outputs.options, "/dev/ttyS0", 4800, 30),
              "headless: port /dev/ttyS0 at 4800 bit/s, update interval 30 s; data log on "
              "standard output, HTTP view on 127.0.0.1:9100, snapshot s.png");
    // The broker's port as the client will use it: TLS's without one given.
    const MonitorCommandLine mqtt =
        parse_monitor_options({"--headless", "--mqtt", "u@[::1]", "--mqtt-cafile", "ca.pem"});
    // The CA file selects TLS, hence 8883. The host is stored as ::1 without brackets and gets
    // them back here to keep it apart from the port; the user name is not shown.
    EXPECT_EQ(headless_start_line(mqtt.options, "/dev/ttyS0", 4800, 30),
              "headless: port /dev/ttyS0 at 4800 bit/s, update interval 30 s; MQTT broker "
              "[::1]:8883");
}

}  // namespace
}  // namespace rivo
