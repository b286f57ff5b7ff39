#include "notify/mqtt_discovery.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/json_writer.hpp"
#include "receiver/lock_states.hpp"

namespace rivo::notify {

namespace {

struct Entity {
    const char* component;  // "binary_sensor" or "sensor"
    const char* object;     // the entity's part of the ids and topics
    const char* label;
    const char* value_template;  // nullptr: the lock test, locked_template()
    // Further members where the entity has them.
    const char* unit = nullptr;
    const char* device_class = nullptr;
    const char* state_class = nullptr;
};

// The state topic carries the status document: the report's values under last_report, the
// holdover beside it.
constexpr Entity kEntities[] = {
    {"binary_sensor", "locked", "Locked", nullptr},
    {"sensor", "lock_state", "Lock state", "{{ value_json.last_report.lock_word }}"},
    {"sensor", "pps_offset", "1PPS offset", "{{ value_json.last_report.pps_offset_ns }}", "ns",
     nullptr, "measurement"},
    {"sensor", "efc", "EFC", "{{ value_json.last_report.efc }}", nullptr, nullptr, "measurement"},
    {"sensor", "satellites", "Satellites tracked", "{{ value_json.last_report.tracked }}", nullptr,
     nullptr, "measurement"},
    {"sensor", "holdover", "Holdover", "{{ value_json.holdover_s }}", "s", "duration",
     "measurement"},
};

// Locked is the lock code the receiver profile calls locked.
std::string locked_template() {
    return "{{ 'ON' if value_json.last_report.lock_code == " +
           std::to_string(receiver::kLockedCode) + " else 'OFF' }}";
}

void member(JsonWriter& json, const char* name, std::string_view value) {
    json.key(name);
    json.string(value);
}

}  // namespace

MqttTopics MqttTopics::under(const std::string& prefix) {
    return {prefix + "/state", prefix + "/event", prefix + "/availability"};
}

std::string discovery_id(const std::string& name) {
    std::string id;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A letter past ASCII as "_" and its UTF-8 bytes in hexadecimal ("é" is "_c3a9"):
            // every letter its own id, and the same one in every run. The lead byte says how
            // many bytes follow, so the id reads back.
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            id += '_';
            for (std::size_t k = 0; k < length && i + k < name.size(); ++k) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[i + k]));
                id += hex;
            }
            i += length - 1;
            continue;
        }
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        id += kept ? c : '_';
    }
    return id;
}

std::vector<MqttMessage> discovery_messages(const MqttTopics& topics, const std::string& name,
                                            const std::string& version) {
    const std::string node = "rivo_" + discovery_id(name);
    std::vector<MqttMessage> messages;
    for (const Entity& entity : kEntities) {
        JsonWriter json;
        json.open_object();
        member(json, "name", entity.label);
        member(json, "unique_id", node + "_" + entity.object);
        member(json, "state_topic", topics.state);
        member(json, "value_template",
               entity.value_template != nullptr ? entity.value_template : locked_template());
        member(json, "availability_topic", topics.availability);
        member(json, "payload_available", "online");
        member(json, "payload_not_available", "offline");
        if (entity.unit != nullptr) member(json, "unit_of_measurement", entity.unit);
        if (entity.device_class != nullptr) member(json, "device_class", entity.device_class);
        if (entity.state_class != nullptr) member(json, "state_class", entity.state_class);
        json.key("device");
        json.open_object();
        json.key("identifiers");
        json.open_array();
        json.string(node);
        json.close_array();
        member(json, "name", name);
        member(json, "model", "GPS-disciplined reference receiver");
        member(json, "sw_version", "rivo-monitor " + version);
        json.close_object();
        json.close_object();
        messages.push_back({std::string("homeassistant/") + entity.component + "/" + node + "/" +
                                entity.object + "/config",
                            json.take(), 1, true});
    }
    return messages;
}

}  // namespace rivo::notify
