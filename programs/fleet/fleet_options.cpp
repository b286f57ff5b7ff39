/*
 * Turns the command line of rivo-fleet into a FleetOptions and a decision whether to run. The
 * option list pairs each option with a handler that checks its value and writes it straight into
 * the options. After the list has been read, parse_fleet_options() checks the rules that span
 * several options, which no single handler can see.
 */
#include "programs/fleet/fleet_options.hpp"

#include <iterator>

#include "base/text.hpp"
#include "notify/mqtt_login.hpp"

namespace rivo {

namespace {

// The handlers keep references to o and mqtt_given, so both must outlive the returned list. The
// handlers written out here return an empty string when they accept a value and the error message
// otherwise.
std::vector<CommandLineOption> fleet_option_list(FleetOptions& o, bool& mqtt_given) {
    std::vector<CommandLineOption> options{
        {"--mqtt", "[USER@]HOST[:PORT]",
         "read the monitors' state, events and availability from the MQTT broker at HOST "
         "(port 1883, 8883 with --mqtt-cafile); the password from RIVO_MQTT_PASSWORD or "
         "--mqtt-password-file",
         [&o, &mqtt_given](const std::string& value) -> std::string {
             std::string why;
             const auto target = notify::parse_mqtt_target(value, why);
             if (!target) return invalid_argument(value, "--mqtt") + ": " + why;
             o.mqtt = *target;
             // Set only after the target has parsed, so parse_fleet_options() can tell a given
             // broker from an untouched default.
             mqtt_given = true;
             return "";
         }},
        {"--mqtt-topic-root", "ROOT",
         "the monitors' topics are ROOT/NAME/state, /event, /availability and "
         "/receiver_availability; rivo when left out",
         [&o](const std::string& value) -> std::string {
             if (!notify::is_topic_prefix(value))
                 return invalid_argument(value, "--mqtt-topic-root") +
                        ": give topic levels such as rivo or lab/rivo, without +, #, empty "
                        "levels, a leading $ or homeassistant/";
             o.topic_root = value;
             return "";
         }},
        {"--forget-after", "DURATION",
         "drop a receiver not heard of for DURATION (90s, 15m, 12h, 7d); never when left out",
         [&o](const std::string& value) -> std::string {
             // Assigned before the test: a refused value leaves the option empty, and an earlier
             // duration does not survive it.
             o.forget_after_s = parse_duration(value);
             if (!o.forget_after_s)
                 return invalid_argument(value, "--forget-after") +
                        ": give a duration such as 3600, 90s, 15m, 12h or 7d (at most 10 years)";
             return "";
         }},
        {"--http", "[ADDRESS:]PORT",
         "serve the table, /fleet.json, /events and /metrics on PORT (this machine only unless "
         "an ADDRESS is given; 0 picks a free port)",
         [&o](const std::string& value) -> std::string {
             std::string why;
             o.http = http::parse_http_address(value, why);
             return o.http ? "" : invalid_argument(value, "--http") + ": " + why;
         }},
        {"--web-config", "FILE",
         "with --http, serve the view over TLS and behind a login as FILE says (the exporters' "
         "web configuration: tls_server_config, basic_auth_users); read again on SIGHUP",
         non_empty_into(o.web_config_path, "--web-config needs a file name")},
        {"--events", "FILE",
         "append one JSON line per event of every receiver, and the fleet's own, to FILE (- "
         "for standard output); read back at start",
         non_empty_into(o.events_path, "--events needs a file name")},
        {"--on-event", "COMMAND",
         "run COMMAND (a path, no shell) for each event, with the message as its argument and "
         "the event in RIVO_* environment variables (RIVO_NAME the receiver); one at a time, "
         "killed after 60 s",
         non_empty_into(o.on_event, "--on-event needs a command's path")},
        {"--notify-after", "SECONDS",
         "run --on-event's command for trouble only once it has lasted SECONDS; 0 when left out",
         [&o](const std::string& value) -> std::string {
             const NumberScan scan = scan_number(value);
             // The scan must end at the end of the text, so trailing characters are refused.
             // Writing !(value >= 0) instead of value < 0 also turns away a NaN, for which every
             // ordered comparison is false.
             if (!scan.has_digits || scan.end != value.size() || !(scan.value >= 0) ||
                 scan.value > 86400)
                 return invalid_argument(value, "--notify-after") +
                        ": give seconds from 0 to 86400";
             o.notify_after_s = scan.value;
             return "";
         }},
        {"--once", "",
         "print the table once the broker's kept messages are in, and end: 0 when every "
         "receiver is locked, 1 when one is not, 2 on a usage or broker error",
         set_flag(o.once)},
        {"--json", "", "with --once, print /fleet.json's document instead of the table",
         set_flag(o.json)},
    };
    // The monitor's own login options, after the broker's and the root's.
    auto login = notify::mqtt_login_options(o.mqtt_password_file, o.mqtt_cafile);
    // The position 2 counts the entries above: --mqtt and --mqtt-topic-root must stay the first
    // two for the login options to land behind them. The strings and handlers are moved, as login
    // is not used again.
    options.insert(options.begin() + 2, std::make_move_iterator(login.begin()),
                   std::make_move_iterator(login.end()));
    return options;
}

}  // namespace

// Reads a number with an optional unit letter and returns seconds, or nothing when the text is
// malformed or out of range. "15m" is split into 15 and a unit of 60, which gives 900.
std::optional<double> parse_duration(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double unit_s = 1;
    std::string number = text;
    switch (text.back()) {
        case 's': unit_s = 1; break;
        case 'm': unit_s = 60; break;
        case 'h': unit_s = 3600; break;
        case 'd': unit_s = 86400; break;
        // Zero marks a text without a unit letter. Its last character then stays part of the
        // number and the unit becomes one second, so "3600" is 3600 seconds, while in "5x" the x
        // is left for the scan to stop at.
        default: unit_s = 0; break;
    }
    if (unit_s > 0) number.pop_back();
    else unit_s = 1;
    const NumberScan scan = scan_number(number);
    // A lone unit such as "s" leaves an empty number here and is refused.
    if (!scan.has_digits || scan.end != number.size() || number.empty()) return std::nullopt;
    const double seconds = scan.value * unit_s;
    // The negated test refuses a NaN as well as anything under one second. The upper limit counts
    // ten years of 366 days, 316224000 seconds: "3660d" still passes and "3661d" does not.
    if (!(seconds >= 1) || seconds > 10 * 366 * 86400.0) return std::nullopt;
    return seconds;
}

const char* fleet_version() {
    return RIVO_VERSION;
}

// Reads the arguments, then checks the combinations in order and reports the first one that is
// broken. With a broker given, --json and --web-config without --once and --http get the message
// about --json.
FleetCommandLine parse_fleet_options(const std::vector<std::string>& args) {
    FleetCommandLine result;
    bool mqtt_given = false;
    // The handlers in this list write into result.options, so the options are filled in while
    // read_command_line() goes through the arguments.
    const CommandLineSyntax syntax{
        "rivo-fleet",
        "Every receiver on one page: reads what the rivo-monitor instances publish on an MQTT "
        "broker and shows them worst first, and runs one notifier for all of their events.",
        "See rivo-fleet(1) for the states, the documents and the exit statuses.",
        fleet_option_list(result.options, mqtt_given), false};
    const CommandLineRead read = read_command_line(syntax, args);
    // The cast assigns the outcome part alone and leaves the options that the handlers have just
    // filled in as they are.
    static_cast<CommandLineOutcome&>(result) =
        outcome_of(syntax, read, std::string("rivo-fleet ") + fleet_version());
    // An outcome that already says not to run is returned as it stands, so the checks below cannot
    // replace its status or text with their own.
    if (!result.run) return result;
    const FleetOptions& o = result.options;
    // Changes result in place and returns a copy of it, so each check below can refuse in one
    // statement.
    const auto wrong = [&result](std::string what) {
        result.run = false;
        result.exit_status = kUsageStatus;
        result.error = std::move(what);
        return result;
    };
    if (!mqtt_given) return wrong("give the broker with --mqtt [USER@]HOST[:PORT] (see --help)");
    if (o.mqtt.user.empty() && !o.mqtt_password_file.empty())
        return wrong("--mqtt-password-file needs a user: give --mqtt USER@HOST");
    if (o.json && !o.once) return wrong("--json goes with --once (see --help)");
    if (!o.web_config_path.empty() && !o.http)
        return wrong("--web-config sets how the HTTP view is served: give --http too (see --help)");
    // Needs --once to be set, so the long-running uses of --http, --events and --on-event remain
    // free to be combined with each other.
    if (o.once && (o.http || !o.events_path.empty() || !o.on_event.empty()))
        return wrong("--once prints the table and ends: --http, --events and --on-event do not "
                     "go with it");
    return result;
}

}  // namespace rivo
