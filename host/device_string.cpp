#include "host/device_string.hpp"

#include <algorithm>
#include <array>

#include "base/failure.hpp"

namespace rivo {

namespace {

constexpr std::string_view kPrefix = "COM";
constexpr std::array<int, 11> kSpeedsBps = {75,   110,  150,  300,  600,  1200,
                                            1800, 2400, 4800, 9600, 19200};
constexpr int kDefaultSpeedBps = 300;

// A plain number is digits alone: no sign, point, blank or exponent.
int parse_speed(std::string_view text) {
    if (text.empty()) return kDefaultSpeedBps;
    // Six digits cover every listed speed; longer texts cannot be in the list (leading zeros
    // beyond that are not worth accepting) and would only risk overflow.
    if (text.size() > 6) fail(message::kBadFileName);
    int speed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') fail(message::kBadFileName);
        speed = speed * 10 + (c - '0');
    }
    if (std::find(kSpeedsBps.begin(), kSpeedsBps.end(), speed) == kSpeedsBps.end()) {
        fail(message::kBadFileName);
    }
    return speed;
}

std::string port_path(std::string_view port) {
    if (port == "1") return "/dev/ttyS0";
    if (port == "2") return "/dev/ttyS1";
    // A NUL would silently cut the path short at open(); such a name is not a file name.
    if (port.find('\0') != std::string_view::npos) fail(message::kBadFileName);
    if (port.find('/') != std::string_view::npos) return std::string(port);
    fail(message::kDeviceUnavailable);
}

}  // namespace

std::string device_string_for(std::string_view port, std::string_view speed) {
    std::string text(kPrefix);
    text.append(port).append(":").append(speed).append(kSerialLineOptions);
    return text;
}

bool is_line_speed(std::string_view text) {
    try {
        parse_speed(text);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

std::string line_speed_list() {
    std::string text;
    for (const int speed : kSpeedsBps) {
        if (!text.empty()) text += ", ";
        text += std::to_string(speed);
    }
    return text;
}

bool is_port_name(std::string_view text) {
    if (text == "1" || text == "2") return true;
    return text.find('/') != std::string_view::npos && text.find('\0') == std::string_view::npos;
}

SerialDevice parse_device_string(std::string_view device_string) {
    if (!device_string.starts_with(kPrefix)) fail(message::kBadFileName);
    if (!device_string.ends_with(kSerialLineOptions)) fail(message::kBadFileName);
    const std::string_view body = device_string.substr(
        kPrefix.size(), device_string.size() - kPrefix.size() - kSerialLineOptions.size());
    const std::size_t colon = body.rfind(':');
    if (colon == std::string_view::npos) fail(message::kBadFileName);

    SerialDevice device;
    // The speed is checked first: a bad speed is a malformed string whatever the port is.
    device.speed_bps = parse_speed(body.substr(colon + 1));
    device.path = port_path(body.substr(0, colon));
    return device;
}

}  // namespace rivo
