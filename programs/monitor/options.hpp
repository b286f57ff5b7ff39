#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.hpp"
#include "context/monitor.hpp"
#include "http/http_address.hpp"
#include "notify/mqtt_target.hpp"

namespace rivo {

// What the rivo-monitor command line asks for. Every field's default is the plain monitor:
// RIVO.SET in the current folder, nothing written.
struct MonitorOptions {
    std::string settings_path = "RIVO.SET";
    bool settings_named = false;  // --settings was given
    // The settings fields given on the command line (--port, --speed, --interval, --delay),
    // checked as the settings file's would be read; none: the file's.
    std::optional<std::string> port;
    std::optional<std::string> speed;
    std::optional<float> interval_s;
    std::optional<float> delay_s;
    std::string log_path;     // CSV data log; "-" is standard output; empty: none
    std::string record_path;  // session record of the whole exchange; empty: none
    bool headless = false;    // no window and no keys; SIGINT and SIGTERM end it
    std::optional<http::HttpAddress>
        http;                         // where the read-only HTTP view listens; none: no socket
    std::string snapshot_path;        // the PNG replaced after each report; empty: none
    std::string web_config_path;      // the view's TLS and login (exporters' format); empty: none
    bool hide_position = false;       // the position lines blanked in the picture served, written
    int history_days = 30;            // what the HTTP view's history holds, and reads of the log
    bool history_days_named = false;  // --history-days was given
    // The receiver's name in events, MQTT topics and page titles; none: the port's last path
    // part (receiver_name()).
    std::optional<std::string> name;
    // Events (lock lost and regained, the receiver silent, the port gone, thresholds): where
    // they go besides standard error when headless, and what makes one.
    std::string events_path;               // JSON Lines; "-" is standard output; empty: none
    std::string on_event;                  // the command run for each event; empty: none
    double notify_after_s = 0;             // how long an event must last before the command is run
    std::optional<double> silent_after_s;  // none: three status periods, at least 60 s
    std::optional<double> alarm_pps_ns;    // none: the 1PPS offset is not watched
    std::optional<int> alarm_satellites;   // none: the satellite count is not watched
    // The MQTT broker the state and events go to; none: no socket, no thread.
    std::optional<notify::MqttTarget> mqtt;
    std::optional<std::string> mqtt_topic;  // the topics' prefix; none: rivo/NAME
    std::string mqtt_password_file;  // the password's file; empty: RIVO_MQTT_PASSWORD, if set
    std::string mqtt_cafile;         // TLS to the broker, checked against this CA; empty: none
};

// Whether the options ask for anything events go to (standard error when headless, the events
// file, the command, the web view's list); only then is the event detector made.
bool wants_events(const MonitorOptions& options);

// The options in short for the started event: "headless, http 127.0.0.1:8080, log x.csv".
std::string options_summary(const MonitorOptions& options);

// The outcome of reading a command line: run with the options, or end at once with a text
// for standard output (--help, --version: status 0) or a message for standard error (status 2).
struct MonitorCommandLine : CommandLineOutcome {
    MonitorOptions options;
};

// Reads the arguments after the program name the GNU way (base/command_line.hpp).
MonitorCommandLine parse_monitor_options(const std::vector<std::string>& args);

// What the options say about the settings, for the monitor's start-up: the fields they give,
// whether a missing file may be left out, and the file's full path for the hint lines.
SettingsFromCommandLine settings_given(const MonitorOptions& options);

// The one line a headless start says on standard error once the port is open: the port, its
// speed, the update interval and where the picture and the values go, or, with none of the
// outputs, that nothing will be shown or written and which option to add.
std::string headless_start_line(const MonitorOptions& options, const std::string& port,
                                int speed_bps, double interval_s);

// The name the receiver goes by: --name's, or the last part of the port's device path
// ("ttyUSB0" for /dev/ttyUSB0, "ttyS0" for port 1).
std::string receiver_name(const MonitorOptions& options, const std::string& port_device);

// The version the build was made as, e.g. "0.1.0".
const char* monitor_version();

}  // namespace rivo
