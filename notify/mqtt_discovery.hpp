#pragma once

#include <string>
#include <vector>

#include "notify/mqtt_message.hpp"

namespace rivo::notify {

// What the monitor publishes under its prefix: availability is the monitor's own (its last
// will), receiver_availability whether the receiver answers and its port is open.
struct MqttTopics {
    std::string state, event, availability, receiver_availability;
    static MqttTopics under(const std::string& prefix);
};

// What the device and the entities say besides the topics.
struct DiscoverySettings {
    std::string version;         // the monitor's, for the device's software
    std::string view_url;        // the device's configuration_url; empty: none
    double silence_limit_s = 0;  // the values expire after three of it; 0: they do not
};

// Home Assistant's MQTT discovery for one receiver: a retained config under homeassistant/ for
// the binary sensor "Receiver answering" (connectivity), available while the monitor is
// online, and for the binary sensor "locked" and the sensors lock state, 1PPS offset, EFC,
// satellites tracked and holdover seconds, available only while the monitor is online and
// the receiver answers on an open port (both availability topics), each read from the state
// topic's JSON and grouped as one device named after the receiver. Each carries the entity id
// Home Assistant should give it (default_entity_id), so that the ids stay the same whatever
// the names shown.
std::vector<MqttMessage> discovery_messages(const MqttTopics& topics, const std::string& name,
                                            const DiscoverySettings& settings);

// The receiver's name (UTF-8) as a discovery node and id part: ASCII letters, digits, _ and -
// kept, any other ASCII character _, a letter past ASCII _ and its bytes in hexadecimal.
std::string discovery_id(const std::string& name);

}  // namespace rivo::notify
