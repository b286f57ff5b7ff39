#include "notify/mqtt_discovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace rivo::notify {
namespace {

TEST(MqttDiscovery, OneRetainedConfigForEachEntityOfOneDevice) {
    const MqttTopics topics = MqttTopics::under("rivo/lab");
    EXPECT_EQ(topics.state, "rivo/lab/state");
    EXPECT_EQ(topics.event, "rivo/lab/event");
    EXPECT_EQ(topics.availability, "rivo/lab/availability");
    const std::vector<MqttMessage> configs = discovery_messages(topics, "lab", "1.2.3");
    std::vector<std::string> config_topics;
    for (const MqttMessage& m : configs) {
        config_topics.push_back(m.topic);
        EXPECT_TRUE(m.retain);
        EXPECT_EQ(m.qos, 1);
        EXPECT_NE(m.payload.find(R"("state_topic":"rivo/lab/state")"), std::string::npos);
        EXPECT_NE(m.payload.find(R"("availability_topic":"rivo/lab/availability")"),
                  std::string::npos);
        EXPECT_NE(m.payload.find(R"("device":{"identifiers":["rivo_lab"],"name":"lab")"),
                  std::string::npos)
            << m.payload;
        EXPECT_NE(m.payload.find(R"("sw_version":"rivo-monitor 1.2.3")"), std::string::npos);
    }
    EXPECT_EQ(config_topics, (std::vector<std::string>{
                                 "homeassistant/binary_sensor/rivo_lab/locked/config",
                                 "homeassistant/sensor/rivo_lab/lock_state/config",
                                 "homeassistant/sensor/rivo_lab/pps_offset/config",
                                 "homeassistant/sensor/rivo_lab/efc/config",
                                 "homeassistant/sensor/rivo_lab/satellites/config",
                                 "homeassistant/sensor/rivo_lab/holdover/config",
                             }));
    // Each entity reads a key the state topic carries.
    EXPECT_NE(configs[0].payload.find("value_json.last_report.lock_code == 4"), std::string::npos);
    EXPECT_NE(configs[5].payload.find("value_json.holdover_s"), std::string::npos);
}

TEST(MqttDiscovery, ANameOutsideTheIdCharactersStaysWholeInTheDeviceName) {
    EXPECT_EQ(discovery_id("lab.roof-2_a"), "lab_roof-2_a");
    const std::vector<MqttMessage> configs =
        discovery_messages(MqttTopics::under("t"), "lab.\\roof", "1");
    EXPECT_EQ(configs[0].topic, "homeassistant/binary_sensor/rivo_lab__roof/locked/config");
    EXPECT_NE(configs[0].payload.find(R"("name":"lab.\\roof")"), std::string::npos)
        << configs[0].payload;
}

// Home Assistant's ids take ASCII letters, digits, _ and - only; names past ASCII keep an id of
// their own each, the same in every run.
TEST(MqttDiscovery, NamesPastAsciiGetDistinctIds) {
    const struct {
        const char* name;
        const char* id;
    } cases[] = {
        {"\u00e9", "_c3a9"},                 // é
        {"\u00e8", "_c3a8"},                 // è, one byte apart
        {"caf\u00e9-2", "caf_c3a9-2"},       // among ASCII
        {"\u6771\u4eac", "_e69db1_e4baac"},  // three-byte letters
        {"\U0001F6F0", "_f09f9bb0"},         // four bytes
    };
    for (const auto& c : cases) EXPECT_EQ(discovery_id(c.name), c.id) << c.name;
}

}  // namespace
}  // namespace rivo::notify
