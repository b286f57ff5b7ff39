#include "notify/mqtt_discovery.hpp"

#include "base/text_escape.hpp"

namespace rivo::notify {

namespace {

struct Entity {
    const char* component;  // "binary_sensor" or "sensor"
    const char* object;     // the entity's part of the ids and topics
    const char* label;
    const char* value_template;
    const char* more;  // further members, each `,"name":value`
};

// The state topic carries the status document: the report's values under last_report, the
// holdover beside it. lock_code 4 is locked.
constexpr Entity kEntities[] = {
    {"binary_sensor", "locked", "Locked",
     "{{ 'ON' if value_json.last_report.lock_code == 4 else 'OFF' }}", ""},
    {"sensor", "lock_state", "Lock state", "{{ value_json.last_report.lock_word }}", ""},
    {"sensor", "pps_offset", "1PPS offset", "{{ value_json.last_report.pps_offset_ns }}",
     R"(,"unit_of_measurement":"ns","state_class":"measurement")"},
    {"sensor", "efc", "EFC", "{{ value_json.last_report.efc }}", R"(,"state_class":"measurement")"},
    {"sensor", "satellites", "Satellites tracked", "{{ value_json.last_report.tracked }}",
     R"(,"state_class":"measurement")"},
    {"sensor", "holdover", "Holdover", "{{ value_json.holdover_s }}",
     R"(,"unit_of_measurement":"s","device_class":"duration","state_class":"measurement")"},
};

}  // namespace

MqttTopics MqttTopics::under(const std::string& prefix) {
    return {prefix + "/state", prefix + "/event", prefix + "/availability"};
}

std::string discovery_id(const std::string& name) {
    std::string id;
    for (const char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        id += kept ? c : '_';
    }
    return id;
}

std::vector<MqttMessage> discovery_messages(const MqttTopics& topics, const std::string& name,
                                            const std::string& version) {
    const std::string node = "rivo_" + discovery_id(name);
    const std::string device = R"(,"device":{"identifiers":[)" + json_string(node) +
                               R"(],"name":)" + json_string(name) +
                               R"(,"model":"GPS-disciplined reference receiver","sw_version":)" +
                               json_string("rivo-monitor " + version) + "}";
    std::vector<MqttMessage> messages;
    for (const Entity& entity : kEntities) {
        std::string config = "{\"name\":" + json_string(entity.label);
        config += ",\"unique_id\":" + json_string(node + "_" + entity.object);
        config += ",\"state_topic\":" + json_string(topics.state);
        config += ",\"value_template\":" + json_string(entity.value_template);
        config += ",\"availability_topic\":" + json_string(topics.availability);
        config += R"(,"payload_available":"online","payload_not_available":"offline")";
        config += entity.more;
        config += device + "}";
        messages.push_back({std::string("homeassistant/") + entity.component + "/" + node + "/" +
                                entity.object + "/config",
                            std::move(config), 1, true});
    }
    return messages;
}

}  // namespace rivo::notify
