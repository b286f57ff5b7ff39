/*
 * Splits the text of a broker's address into user, host and port, writes a host and port back as
 * text, and tests topic prefixes. Parsing runs from left to right: the user is cut off first, then
 * the host is read in a bracketed or a plain form, and both forms leave their port text to one
 * shared check at the end. The first fault found sets the reason and ends the parse. All of it is
 * work on text: no name is looked up and no connection made.
 */
#include "notify/mqtt_target.hpp"

#include <algorithm>

namespace rivo::notify {

namespace {

std::optional<int> port_number(const std::string& text) {
    // With one to five digits and nothing else, std::stoi can neither throw nor overflow, nor skip
    // a leading space or sign. "99999" gets past here and fails the range check; "01883" gives
    // 1883.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

bool is_host_text(const std::string& host) {
    return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7f && c != '/' && c != '@' && c != '[' && c != ']';
    });
}

}  // namespace

std::optional<MqttTarget> parse_mqtt_target(const std::string& text, std::string& why) {
    MqttTarget target;
    std::string rest = text;
    // A user name holds no @ of a host, so the last @ ends it.
    const std::size_t at = rest.rfind('@');
    // For "a@b@host:1883" the user is "a@b" and the rest "host:1883". "@host" is refused, since an
    // empty user would read as none given.
    if (at != std::string::npos) {
        target.user = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (target.user.empty()) {
            why = "the user name before @ is empty";
            return std::nullopt;
        }
        // Without the cast, bytes of a UTF-8 name could be negative and count as control
        // characters.
        if (std::any_of(target.user.begin(), target.user.end(),
                        [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7f; })) {
            why = "the user name holds a control character";
            return std::nullopt;
        }
    }
    std::string port_text;
    // Kept apart from the text, so that "host:" is refused for its empty port and not taken as
    // having none.
    bool has_port = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            why = "an IPv6 address needs its closing ]";
            return std::nullopt;
        }
        // In "[::1]:1883" the bracket closes at 4, so the host is the 3 characters "::1" and
        // ":1883" is left.
        target.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                why = "give the port after the address as :PORT";
                return std::nullopt;
            }
            has_port = true;
            port_text = after.substr(1);
        }
        if (target.host.empty() ||
            target.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            why = "give an IPv6 address in brackets, such as [::1]";
            return std::nullopt;
        }
    } else {
        // Two colons without brackets are ambiguous: "::1:1883" could end in a port or in a group
        // of the address.
        const std::size_t colon = rest.find(':');
        if (colon != std::string::npos && rest.find(':', colon + 1) != std::string::npos) {
            why = "write an IPv6 address in brackets, such as [::1]:1883";
            return std::nullopt;
        }
        target.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            has_port = true;
            port_text = rest.substr(colon + 1);
        }
        if (!is_host_text(target.host)) {
            why = "give the broker's host name or address";
            return std::nullopt;
        }
    }
    if (has_port) {
        target.port = port_number(port_text);
        if (!target.port) {
            why = "give a port from 1 to 65535";
            return std::nullopt;
        }
    }
    return target;
}

std::string host_port_text(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool is_topic_prefix(const std::string& text) {
    if (text.empty() || text.size() > 200) return false;
    if (text.front() == '$') return false;  // the broker's own tree ($SYS)
    if (text.front() == '/' || text.back() == '/' || text.find("//") != std::string::npos)
        return false;
    // rfind from position 0 matches only at the start, so "homeassistant2" and "x/homeassistant"
    // pass.
    if (text == "homeassistant" || text.rfind("homeassistant/", 0) == 0) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < ' ' || byte == 0x7f || c == '+' || c == '#';
    });
}

}  // namespace rivo::notify
