/*
 * Finds the broker password in the first line of a named file, else in the environment when there
 * is a user.
 */
#include "notify/mqtt_password.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace rivo::notify {

std::optional<std::string> mqtt_password(const std::string& password_file, const std::string& user) {
    if (!password_file.empty()) {
        std::ifstream file(password_file);
        std::string line;
        // Reaching the end of the file is no error here: an empty file gives an empty password.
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
