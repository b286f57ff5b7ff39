#pragma once

#include <string>
#include <vector>

#include "notify/mqtt_message.hpp"

namespace rivo::notify {

// What the monitor publishes under its prefix.
struct MqttTopics {
    std::string state, event, availability;
    static MqttTopics under(const std::string& prefix);
};

// Home Assistant's MQTT discovery for one receiver: a retained config under homeassistant/ for
// the binary sensor "locked" and the sensors lock state, 1PPS offset, EFC, satellites tracked
// and holdover seconds, each read from the state topic's JSON, marked unavailable by the
// availability topic, and grouped as one device named after the receiver.
std::vector<MqttMessage> discovery_messages(const MqttTopics& topics, const std::string& name,
                                            const std::string& version);

// The receiver's name (UTF-8) as a discovery node and id part: ASCII letters, digits, _ and -
// kept, any other ASCII character _, a letter past ASCII _ and its bytes in hexadecimal.
std::string discovery_id(const std::string& name);

}  // namespace rivo::notify
