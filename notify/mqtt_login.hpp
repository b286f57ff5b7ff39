#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.hpp"

namespace rivo::notify {

// The login options of every program that talks MQTT, with the same names and rules:
// --mqtt-password-file FILE and --mqtt-cafile FILE, into the fields given.
std::vector<CommandLineOption> mqtt_login_options(std::string& password_file, std::string& cafile);

// The broker password every program that talks MQTT takes the same way: the first line of
// password_file (a carriage return before its line end dropped) when one is named, else
// RIVO_MQTT_PASSWORD when a user is given; none without either. Throws std::runtime_error
// naming the file when it cannot be read.
std::optional<std::string> mqtt_password(const std::string& password_file, const std::string& user);

}  // namespace rivo::notify
