#pragma once

#include <string>

namespace rivo::notify {

// One message for the broker.
struct MqttMessage {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
};

}  // namespace rivo::notify
