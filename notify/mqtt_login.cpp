/*
 * Offers two command-line options for the broker login and finds the password: a named file wins
 * over the environment, and one that cannot be read ends in an exception instead of falling back.
 */
#include "notify/mqtt_login.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/file_reason.hpp"

namespace rivo::notify {

std::vector<CommandLineOption> mqtt_login_options(std::string& password_file, std::string& cafile) {
    return {
        {"--mqtt-password-file", "FILE",
         "with --mqtt USER@HOST, read the broker password from FILE's first line",
         non_empty_into(password_file, "--mqtt-password-file needs a file name")},
        {"--mqtt-cafile", "FILE",
         "with --mqtt, talk TLS to the broker and check its certificate against the CA "
         "certificates in FILE",
         non_empty_into(cafile, "--mqtt-cafile needs a file name")},
    };
}

std::optional<std::string> mqtt_password(const std::string& password_file, const std::string& user) {
    if (!password_file.empty()) {
        // Asked before opening, because the stream itself gives no reason to put in the message.
        if (const std::string why = why_unreadable(password_file); !why.empty())
            throw std::runtime_error("cannot read the MQTT password file " + password_file + " (" +
                                     why + ")");
        std::ifstream file(password_file);
        std::string line;
        // getline also fails on an empty file, but with eof set: that passes and gives an empty
        // password, not nullopt.
        if (!file || (!std::getline(file, line) && !file.eof()))
            throw std::runtime_error("cannot read the MQTT password file " + password_file);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    if (const char* password = std::getenv("RIVO_MQTT_PASSWORD"); password != nullptr && !user.empty())
        return std::string(password);
    return std::nullopt;
}

}  // namespace rivo::notify
