/*
 * Turns the monitor's command line into MonitorOptions, and those options into the texts and
 * settings that the rest of the program starts with. parse_monitor_options() builds a table of
 * options whose setters write straight into its result; a setter returns an empty string to accept
 * a value, or the text of the refusal. Once every value has been read, it checks the options
 * against one another, since a setter cannot know what comes later on the line. The other public
 * functions only read the finished options: they tell whether events are wanted, pass on the
 * settings given and word the summary, the view's address and the start line.
 */
#include "programs/monitor/options.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/command_line.hpp"
#include "base/failure.hpp"
#include "base/text.hpp"
#include "host/device_string.hpp"
#include "notify/mqtt_login.hpp"

namespace rivo {

namespace {

// The refusal of a value that is not UTF-8, its bytes past ASCII shown as \xHH so the message
// itself is fit for a terminal and the journal.
std::string not_utf8(const std::string& value, const char* option) {
    std::string shown;
    for (const char c : value) {
        // Where char is signed, the byte 0xE9 is negative: it would pass the test below as ASCII,
        // and would print as more than two hex digits. As an unsigned value it becomes the four
        // characters \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            shown += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        shown += hex;
    }
    return invalid_argument(shown, option) + ": not valid UTF-8";
}

// The update interval's limit: a quarter of it is the poll timer's period, at most one day.
constexpr double kLongestInterval_s = 4 * 86400.0;

// A number the way the settings file reads one (number conversion, then single precision),
// but only a text that is one number and nothing else, from low to high.
std::optional<float> seconds_value(const std::string& text, double low, double high) {
    const NumberScan scan = scan_number(text);
    // The scan must end where the text does: "30s" gives 30 but stops at 2 of 3 characters, so it
    // is refused. A text without digits is refused too.
    if (!scan.has_digits || scan.end != text.size()) return std::nullopt;
    // Written as a negated "within" so that a NaN, for which both comparisons are false, is
    // refused as well.
    if (!(scan.value >= low && scan.value <= high)) return std::nullopt;
    try {
        return to_single(scan.value);
    } catch (const Failure&) {
        // A number that cannot be converted counts as no value, so callers have one test for every
        // kind of refusal.
        return std::nullopt;
    }
}

// Each option is one entry here; a new option adds one more and a field in MonitorOptions.
std::vector<CommandLineOption> monitor_options(MonitorOptions& o) {
    // The setters hold a reference to o and are called only after this function has returned, so o
    // must stay alive and in its place for as long as the options are used.
    std::vector<CommandLineOption> options{
        {"--settings", "FILE",
         "read the settings from FILE instead of RIVO.SET in the current folder",
         [&o](const std::string& value) {
             // The default path can also be typed by hand, so the path alone does not tell whether
             // the option was given. settings_given() needs to know.
             o.settings_named = true;
             return non_empty_into(o.settings_path, "--settings needs a file name")(value);
         }},
        {"--port", "DEVICE",
         "the receiver's serial port in place of the settings file's: 1 (/dev/ttyS0), 2 "
         "(/dev/ttyS1) or a device path; without a settings file the other fields are the "
         "example's (9600 bit/s, interval 30 s, delay 0.05 s)",
         [&o](const std::string& value) -> std::string {
             if (!is_port_name(value)) {
                 return invalid_argument(value, "--port") +
                        ": give 1, 2 or a device path such as /dev/ttyUSB0";
             }
             // Kept as typed: 1 and 2 are not turned into device paths here, because the value
             // stands in for the settings file's own field.
             o.port = value;
             return "";
         }},
        {"--speed", "BPS", "the line speed in place of the settings file's: " + line_speed_list(),
         [&o](const std::string& value) -> std::string {
             if (value.empty() || !is_line_speed(value)) {
                 return invalid_argument(value, "--speed") + ": give one of " + line_speed_list();
             }
             o.speed = value;
             return "";
         }},
        {"--interval", "SECONDS",
         "the update interval in place of the settings file's; below 12 counts as 12",
         [&o](const std::string& value) -> std::string {
             // A value below 12 is taken as it is, so 5 is stored as 5. The limit is 345600 s, a
             // quarter of which is the 86400 s of one day.
             o.interval_s = seconds_value(value, 0, kLongestInterval_s);
             if (!o.interval_s) {
                 return invalid_argument(value, "--interval") + ": give seconds from 0 to " +
                        std::to_string(static_cast<long>(kLongestInterval_s));
             }
             return "";
         }},
        {"--delay", "SECONDS",
         "the pause after each character sent in place of the settings file's; 0 for none",
         [&o](const std::string& value) -> std::string {
             // The field is optional, so a delay of 0 that was asked for differs from none given,
             // which leaves the settings file's delay in force.
             o.delay_s = seconds_value(value, 0, 60);
             if (!o.delay_s)
                 return invalid_argument(value, "--delay") + ": give seconds from 0 to 60";
             return "";
         }},
        {"--log", "FILE",
         "append one CSV row per status report drawn to FILE (- for standard output)",
         non_empty_into(o.log_path, "--log needs a file name")},
        {"--record", "FILE", "append a session record of every byte sent and received to FILE",
         non_empty_into(o.record_path, "--record needs a file name")},
        {"--headless", "",
         "run without a window or keys (as a service); SIGINT or SIGTERM end it, SIGHUP does not",
         set_flag(o.headless)},
        {"--http", "[ADDRESS:]PORT",
         "serve a read-only view (page, /screen.png, /status.json, /metrics) on "
         "[ADDRESS:]PORT; ADDRESS is 127.0.0.1 when left out",
         [&o](const std::string& value) -> std::string {
             std::string why;
             o.http = http::parse_http_address(value, why);
             return o.http ? "" : invalid_argument(value, "--http") + ": " + why;
         }},
        {"--snapshot", "FILE", "replace FILE with a PNG of the picture after each status report",
         non_empty_into(o.snapshot_path, "--snapshot needs a file name")},
        {"--web-config", "FILE",
         "with --http, serve the view over TLS and behind a login as FILE says (the exporters' "
         "web configuration: tls_server_config, basic_auth_users); read again on SIGHUP",
         non_empty_into(o.web_config_path, "--web-config needs a file name")},
        {"--hide-position", "",
         "blank the latitude, longitude and altitude in the picture the view serves and "
         "--snapshot writes; the window, the data log and the session record keep them",
         set_flag(o.hide_position)},
        {"--history-days", "DAYS",
         "with --http, hold the last DAYS days of reports (from --log's past rows at start too) "
         "for /history and /stability; 30 when left out",
         [&o](const std::string& value) -> std::string {
             // The length is tested before std::stoi is reached, so the number cannot overflow. A
             // text that is not all digits, or is longer than three, counts as 0 and fails the
             // range test below: "366" passes, while "367", "1e2" and "0030" are refused.
             const bool digits = !value.empty() && value.size() <= 3 &&
                                 value.find_first_not_of("0123456789") == std::string::npos;
             const int days = digits ? std::stoi(value) : 0;
             if (days < 1 || days > 366)
                 return invalid_argument(value, "--history-days") +
                        ": give whole days from 1 to 366";
             o.history_days = days;
             // history_days has a default, so a typed 30 looks like none given; this flag lets
             // parse_monitor_options() refuse the option without --http.
             o.history_days_named = true;
             return "";
         }},
        {"--name", "NAME",
         "the receiver's name in events, MQTT topics and page titles; the port's last path "
         "part when left out",
         [&o](const std::string& value) -> std::string {
             // It becomes a topic level and part of file and device names: one level, no
             // wildcards, nothing unprintable.
             const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
                 // The cast lets the bytes of UTF-8 letters through: as signed characters they
                 // would be negative and count as below the space. Whether they form valid UTF-8
                 // is tested further down.
                 return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
             });
             // The size is in bytes, not letters: 64 bytes hold 64 ASCII characters but only 32
             // letters of two bytes each.
             if (value.empty() || value.size() > 64 || !printable ||
                 value.find_first_of("/+#\"") != std::string::npos)
                 return invalid_argument(value, "--name") +
                        ": give 1 to 64 printable characters without spaces, /, +, # or quotes";
             // Topics, JSON and the journal carry it as UTF-8: bytes that are not are refused
             // now, not found out by the broker.
             if (!is_utf8(value)) return not_utf8(value, "--name");
             o.name = value;
             return "";
         }},
        {"--events", "FILE",
         "append one JSON line per event (lock lost and regained, receiver silent, port gone, "
         "thresholds) to FILE (- for standard output)",
         non_empty_into(o.events_path, "--events needs a file name")},
        {"--on-event", "COMMAND",
         "run COMMAND (a path, no shell) for each event, with the message as its argument and "
         "the event in RIVO_* environment variables; one at a time, killed after 60 s",
         non_empty_into(o.on_event, "--on-event needs a command's path")},
        {"--notify-after", "SECONDS",
         "run --on-event's command and send MQTT's event for trouble only once it has lasted "
         "SECONDS (a shorter blip is still written to standard error and --events); 0 when left "
         "out",
         [&o](const std::string& value) -> std::string {
             const auto seconds = seconds_value(value, 0, 86400);
             if (!seconds)
                 return invalid_argument(value, "--notify-after") +
                        ": give seconds from 0 to 86400";
             // 0 is a valid value and means the same as leaving the option out: nothing is held
             // back.
             o.notify_after_s = *seconds;
             return "";
         }},
        {"--silent-after", "SECONDS",
         "an event when no whole status report came for SECONDS; three status periods, at "
         "least 60 s, when left out",
         [&o](const std::string& value) -> std::string {
             // When the option is not given the field stays empty, and the code that reads it
             // works out the default from the status period.
             o.silent_after_s = seconds_value(value, 1, 86400);
             if (!o.silent_after_s)
                 return invalid_argument(value, "--silent-after") +
                        ": give seconds from 1 to 86400";
             return "";
         }},
        {"--alarm-pps", "NS",
         "an event when the smoothed 1PPS offset is beyond NS nanoseconds for three reports in "
         "a row, and when it is back below 0.8 NS",
         [&o](const std::string& value) -> std::string {
             // The lower bound keeps 0 and negative numbers out: with a threshold of 0 almost any
             // offset would be beyond it.
             o.alarm_pps_ns = seconds_value(value, 0.001, 1e9);
             if (!o.alarm_pps_ns)
                 return invalid_argument(value, "--alarm-pps") +
                        ": give nanoseconds above 0, at most 1000000000";
             return "";
         }},
        {"--alarm-satellites", "N",
         "an event when fewer than N satellites are tracked while locked, and when N are again",
         [&o](const std::string& value) -> std::string {
             // Two digits at most, so std::stoi stays within 99. As with --history-days, anything
             // else becomes 0, which the range test refuses.
             const bool digits = !value.empty() && value.size() <= 2 &&
                                 value.find_first_not_of("0123456789") == std::string::npos;
             const int count = digits ? std::stoi(value) : 0;
             if (count < 1 || count > 99)
                 return invalid_argument(value, "--alarm-satellites") +
                        ": give a whole number from 1 to 99";
             o.alarm_satellites = count;
             return "";
         }},
        {"--mqtt", "[USER@]HOST[:PORT]",
         "publish the state (retained), the events and Home Assistant discovery to the MQTT "
         "broker at HOST (port 1883, 8883 with --mqtt-cafile); the password from "
         "RIVO_MQTT_PASSWORD or --mqtt-password-file",
         [&o](const std::string& value) -> std::string {
             std::string why;
             o.mqtt = notify::parse_mqtt_target(value, why);
             return o.mqtt ? "" : invalid_argument(value, "--mqtt") + ": " + why;
         }},
        {"--view-url", "URL",
         "with --mqtt or --http, the address where people reach the HTTP view (as view_url in "
         "the state, and Home Assistant's link to the device); the --http address when left out",
         [&o](const std::string& value) -> std::string {
             // It goes into JSON and a link as it is: an http(s) address of printable ASCII.
             const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
                 // No cast here, unlike in --name, because bytes past ASCII are to be refused: as
                 // signed characters they fail the first comparison, as unsigned ones the second.
                 return c > ' ' && c < 0x7f && c != '"' && c != '\\';
             });
             const bool http = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
             if (!printable || !http || value.size() > 512 ||
                 value.find_first_not_of('/', value.find("//") + 2) == std::string::npos)
                 return invalid_argument(value, "--view-url") +
                        ": give an http:// or https:// address such as http://rack:9100/, at "
                        "most 512 characters, without spaces or quotes";
             o.view_url = value;
             return "";
         }},
        {"--mqtt-topic", "PREFIX", "with --mqtt, the topics' prefix; rivo/NAME when left out",
         [&o](const std::string& value) -> std::string {
             if (!is_utf8(value)) return not_utf8(value, "--mqtt-topic");
             if (!notify::is_topic_prefix(value))
                 return invalid_argument(value, "--mqtt-topic") +
                        ": give topic levels such as rivo/lab, without +, #, empty levels, a "
                        "leading $ or homeassistant/";
             o.mqtt_topic = value;
             return "";
         }},
    };
    // These two setters write into o as the ones above do, so the checks in
    // parse_monitor_options() see their values in the same way.
    for (CommandLineOption& login : notify::mqtt_login_options(o.mqtt_password_file, o.mqtt_cafile))
        options.push_back(std::move(login));
    return options;
}

CommandLineSyntax monitor_syntax(MonitorOptions& o) {
    return {"rivo-monitor",
            "Status monitor for a GPS-disciplined reference receiver on a serial line. Started "
            "without options it reads RIVO.SET in the current folder and writes nothing.",
            "The options --port, --speed, --interval and --delay stand in for the fields of the "
            "settings file. See rivo-monitor(1) for the settings file, the data log and session "
            "records.",
            monitor_options(o), false};
}

// %g drops trailing zeros and rounds to six significant digits. That hides what single precision
// adds: 0.1 read as a float prints as 0.1, not 0.100000001. 345600 still prints in full, while
// 1000000000 prints as 1e+09.
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

// A run with a window and nothing but a data log, a session record or a snapshot gives false.
// Headless is enough on its own, without any option that names an output.
bool wants_events(const MonitorOptions& options) {
    return options.headless || !options.events_path.empty() || !options.on_event.empty() ||
           options.http.has_value() || options.mqtt.has_value();
}

// Lists the outputs and alarms that were asked for, in a fixed order whatever the order on the
// command line. --headless with --log a.csv gives "headless, log a.csv"; no such option gives an
// empty text. The HTTP port is the one asked for, so it can be 0.
std::string options_summary(const MonitorOptions& options) {
    std::vector<std::string> parts;
    if (options.headless) parts.push_back("headless");
    if (!options.log_path.empty()) parts.push_back("log " + options.log_path);
    if (!options.record_path.empty()) parts.push_back("record " + options.record_path);
    if (options.http)
        parts.push_back("http " + http::url_authority(options.http->host, options.http->port));
    if (!options.web_config_path.empty()) parts.push_back("web-config " + options.web_config_path);
    if (!options.snapshot_path.empty()) parts.push_back("snapshot " + options.snapshot_path);
    if (options.hide_position) parts.push_back("hide-position");
    if (!options.events_path.empty()) parts.push_back("events " + options.events_path);
    if (!options.on_event.empty()) parts.push_back("on-event " + options.on_event);
    // The broker, never its user or password.
    if (options.mqtt) parts.push_back("mqtt " + options.mqtt->host);
    if (options.notify_after_s > 0)
        parts.push_back("notify-after " + seconds_text(options.notify_after_s) + " s");
    if (options.alarm_pps_ns)
        parts.push_back("alarm-pps " + seconds_text(*options.alarm_pps_ns) + " ns");
    if (options.alarm_satellites)
        parts.push_back("alarm-satellites " + std::to_string(*options.alarm_satellites));
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// bound_port is the port the server really has, because the one in the options may be 0 for a free
// port. An address given with --view-url goes first and is returned unchanged, even without
// --http.
std::string view_url(const MonitorOptions& options, int bound_port, bool tls) {
    if (!options.view_url.empty()) return options.view_url;
    if (!options.http) return "";
    std::string host = options.http->host;
    if (host.empty() || host == "0.0.0.0" || host == "::") {
        char name[256] = {};
        // localhost is used when the name cannot be read or is empty. The buffer is zeroed and its
        // last byte is left alone, so the text always ends.
        host = ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
    }
    return (tls ? "https://" : "http://") + http::url_authority(host, bound_port) + "/";
}

// Takes what follows the last slash: /dev/ttyUSB0 gives ttyUSB0, a port without a slash gives the
// whole text, and an empty port or one that ends in a slash gives "receiver".
std::string receiver_name(const MonitorOptions& options, const std::string& port_device) {
    if (options.name) return *options.name;
    const std::size_t slash = port_device.find_last_of('/');
    const std::string last =
        slash == std::string::npos ? port_device : port_device.substr(slash + 1);
    return last.empty() ? "receiver" : last;
}

const char* monitor_version() {
    return RIVO_VERSION;
}

MonitorCommandLine parse_monitor_options(const std::vector<std::string>& args) {
    MonitorCommandLine result;
    // The setters in syntax write into result.options, so result must not be moved or replaced
    // until read_command_line() has returned.
    const CommandLineSyntax syntax = monitor_syntax(result.options);
    const CommandLineRead read = read_command_line(syntax, args);
    // Assigns only the base part of result (run, exit status and texts). Assigning a whole new
    // result would throw away the options just read.
    static_cast<CommandLineOutcome&>(result) =
        outcome_of(syntax, read, std::string("rivo-monitor ") + monitor_version());
    if (!result.run) return result;
    // Each return below is then a refusal that needs only its status and text; run becomes true at
    // one place, after the last check.
    result.run = false;  // until the options are checked together
    if (result.options.history_days_named && !result.options.http) {
        result.exit_status = kUsageStatus;
        result.error = "--history-days sets what the HTTP view holds: give --http too (see --help)";
        return result;
    }
    const MonitorOptions& o = result.options;
    if (!o.web_config_path.empty() && !o.http) {
        result.exit_status = kUsageStatus;
        result.error =
            "--web-config sets how the HTTP view is served: give --http too (see --help)";
        return result;
    }
    // Either output is enough, as the blanking works on the picture that both of them use.
    if (o.hide_position && !o.http && o.snapshot_path.empty()) {
        result.exit_status = kUsageStatus;
        result.error =
            "--hide-position blanks the picture the HTTP view serves and --snapshot "
            "writes: give --http or --snapshot too (see --help)";
        return result;
    }
    if (!o.mqtt && (o.mqtt_topic || !o.mqtt_password_file.empty() || !o.mqtt_cafile.empty())) {
        result.exit_status = kUsageStatus;
        // Names one option even when several were given, the first in this order: with both
        // --mqtt-topic and --mqtt-cafile the message speaks of --mqtt-topic.
        result.error = std::string(o.mqtt_topic                    ? "--mqtt-topic"
                                   : !o.mqtt_password_file.empty() ? "--mqtt-password-file"
                                                                   : "--mqtt-cafile") +
                       " sets how MQTT is used: give --mqtt too (see --help)";
        return result;
    }
    if (!o.view_url.empty() && !o.mqtt && !o.http) {
        result.exit_status = kUsageStatus;
        result.error =
            "--view-url names the HTTP view for MQTT and /status.json: give --mqtt or "
            "--http too (see --help)";
        return result;
    }
    // Only the password file is tested: a password in the environment may be there for another
    // program, so it is no reason to refuse the command line.
    if (o.mqtt && o.mqtt->user.empty() && !o.mqtt_password_file.empty()) {
        result.exit_status = kUsageStatus;
        result.error = "--mqtt-password-file needs a user: give --mqtt USER@HOST";
        return result;
    }
    result.run = true;
    return result;
}

// The optional values are handed on as they are, and an empty one leaves that field to the
// settings file.
SettingsFromCommandLine settings_given(const MonitorOptions& options) {
    SettingsFromCommandLine given;
    given.port_name = options.port;
    given.line_speed = options.speed;
    given.update_interval = options.interval_s;
    given.character_delay = options.delay_s;
    given.file_named = options.settings_named;
    // With --port alone the program can do without a settings file. With --settings as well the
    // file was asked for by name, so its absence is not passed over.
    given.file_optional = options.port.has_value() && !options.settings_named;
    std::error_code error;
    // The form with an error code does not throw: when the current folder cannot be found, the
    // path is shown as it was typed.
    const std::filesystem::path full = std::filesystem::absolute(options.settings_path, error);
    // Normalizing works on the text alone and follows no links: /srv/lab/../RIVO.SET is shown as
    // /srv/RIVO.SET.
    given.shown_path = error ? options.settings_path : full.lexically_normal().string();
    return given;
}

// The port, speed and interval are parameters because they are those in force once the line is
// open, which may come from the settings file and not from the options.
std::string headless_start_line(const MonitorOptions& options, const std::string& port,
                                int speed_bps, double interval_s) {
    std::string line = "headless: port " + port + " at " + std::to_string(speed_bps) +
                       " bit/s, update interval " + seconds_text(interval_s) + " s";
    std::vector<std::string> outputs;
    if (!options.log_path.empty()) {
        outputs.push_back("data log " + (options.log_path == "-" ? std::string("on standard output")
                                                                 : options.log_path));
    }
    if (!options.record_path.empty()) outputs.push_back("session record " + options.record_path);
    if (options.http) {
        // With port 0 the real port is not known from the options, so the text points to the line
        // in which the server has told its address.
        outputs.push_back(options.http->port == 0
                              ? std::string("HTTP view on a free port (its address above)")
                              : "HTTP view on " +
                                    http::url_authority(options.http->host, options.http->port));
    }
    if (!options.snapshot_path.empty()) outputs.push_back("snapshot " + options.snapshot_path);
    if (!options.events_path.empty()) {
        outputs.push_back("events " + (options.events_path == "-"
                                           ? std::string("on standard output")
                                           : options.events_path));
    }
    if (!options.on_event.empty()) outputs.push_back("event command " + options.on_event);
    if (options.mqtt) {
        const notify::MqttTarget& t = *options.mqtt;
        // The port shown is the one used: the port given or, without one, the default that depends
        // on whether a CA file is set. The user is left out.
        outputs.push_back(
            "MQTT broker " +
            notify::host_port_text(t.host, t.port_or_default(!options.mqtt_cafile.empty())));
    }
    // A headless run without any output is allowed, but nobody would see a result, so the line
    // says how to get one.
    if (outputs.empty()) {
        return line +
               "; nothing will be shown or written: add --http [ADDRESS:]PORT to see the picture "
               "(or --snapshot FILE, --log FILE)";
    }
    line += "; ";
    // The result reads like "headless: port /dev/ttyUSB0 at 9600 bit/s, update interval 30 s; data
    // log a.csv, snapshot b.png".
    for (std::size_t i = 0; i < outputs.size(); ++i) line += (i > 0 ? ", " : "") + outputs[i];
    return line;
}

}  // namespace rivo
