#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.hpp"
#include "http/http_address.hpp"
#include "notify/mqtt_target.hpp"

namespace rivo {

// What the rivo-fleet command line asks for.
struct FleetOptions {
    notify::MqttTarget mqtt;         // the broker; required
    std::string mqtt_password_file;  // empty: RIVO_MQTT_PASSWORD, if set
    std::string mqtt_cafile;         // TLS to the broker, checked against this CA; empty: none
    std::string topic_root = "rivo";
    std::optional<double> forget_after_s;  // none: never
    std::optional<http::HttpAddress> http;
    std::string web_config_path;  // the view's TLS and login (exporters' format); empty: none
    std::string events_path;  // JSON Lines; "-" standard output; empty: none
    std::string on_event;     // the command run for each event; empty: none
    double notify_after_s = 0;
    bool once = false;  // print the table once the kept messages are in, and end
    bool json = false;  // with --once: the document instead of the text
};

struct FleetCommandLine : CommandLineOutcome {
    FleetOptions options;
};

FleetCommandLine parse_fleet_options(const std::vector<std::string>& args);

// "90", "90s", "15m", "12h", "7d": seconds, or none when the text is not such a duration
// (from 1 s to 10 years).
std::optional<double> parse_duration(const std::string& text);

const char* fleet_version();

}  // namespace rivo
