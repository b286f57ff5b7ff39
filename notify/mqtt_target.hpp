#pragma once

#include <optional>
#include <string>

namespace rivo::notify {

// Where --mqtt [USER@]HOST[:PORT] says the broker is. An IPv6 address is written in brackets
// ([::1]:1883), as in a URL.
struct MqttTarget {
    std::string user;  // empty: connect without a user name
    std::string host;
    std::optional<int> port;  // none: the protocol's port, 1883, or 8883 over TLS

    int port_or_default(bool tls) const { return port.value_or(tls ? 8883 : 1883); }
};

// The target, or none with why set to what is wrong.
std::optional<MqttTarget> parse_mqtt_target(const std::string& text, std::string& why);

// The one text of a host and port, bracketing an IPv6 address: "127.0.0.1:1883", "[::1]:1883".
std::string host_port_text(const std::string& host, int port);

// Whether text may be a topic prefix: one or more levels, none empty, no wildcard (+ #), no
// NUL or control byte, at most 200 bytes, not starting with $ (the broker's own) and not
// under homeassistant/ (the discovery tree).
bool is_topic_prefix(const std::string& text);

}  // namespace rivo::notify
