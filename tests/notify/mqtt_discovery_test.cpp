#include "notify/mqtt_discovery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace rivo::notify {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

DiscoverySettings settings(std::string version, std::string view_url = "",
                           double silence_limit_s = 0) {
    DiscoverySettings s;
    s.version = std::move(version);
    s.view_url = std::move(view_url);
    s.silence_limit_s = silence_limit_s;
    return s;
}

TEST(MqttDiscovery, OneRetainedConfigForEachEntityOfOneDevice) {
    const MqttTopics topics = MqttTopics::under("rivo/lab");
    EXPECT_EQ(topics.state, "rivo/lab/state");
    EXPECT_EQ(topics.event, "rivo/lab/event");
    EXPECT_EQ(topics.availability, "rivo/lab/availability");
    EXPECT_EQ(topics.receiver_availability, "rivo/lab/receiver_availability");
    const std::vector<MqttMessage> configs =
        discovery_messages(topics, "lab", settings("1.2.3", "http://rack:9100/", 60));
    std::vector<std::string> config_topics;
    for (const MqttMessage& m : configs) {
        config_topics.push_back(m.topic);
        EXPECT_TRUE(m.retain);
        EXPECT_EQ(m.qos, 1);
        EXPECT_THAT(m.payload, HasSubstr(R"("state_topic":"rivo/lab/state")"));
        EXPECT_THAT(m.payload, HasSubstr(R"("availability":[{"topic":"rivo/lab/availability",)"
                                         R"("payload_available":"online",)"
                                         R"("payload_not_available":"offline"})"));
        EXPECT_THAT(m.payload, HasSubstr(R"("availability_mode":"all")"));
        EXPECT_THAT(m.payload, HasSubstr(R"("device":{"identifiers":["rivo_lab"],"name":"lab")"));
        EXPECT_THAT(m.payload, HasSubstr(R"("sw_version":"rivo-monitor 1.2.3",)"
                                         R"("configuration_url":"http://rack:9100/"})"));
    }
    EXPECT_EQ(config_topics, (std::vector<std::string>{
                                 "homeassistant/binary_sensor/rivo_lab/answering/config",
                                 "homeassistant/binary_sensor/rivo_lab/locked/config",
                                 "homeassistant/sensor/rivo_lab/lock_state/config",
                                 "homeassistant/sensor/rivo_lab/pps_offset/config",
                                 "homeassistant/sensor/rivo_lab/efc/config",
                                 "homeassistant/sensor/rivo_lab/satellites/config",
                                 "homeassistant/sensor/rivo_lab/holdover/config",
                             }));
    // The receiver's answering stays available with the monitor alone and never expires: it
    // is what tells of a silent receiver.
    const std::string& answering = configs[0].payload;
    EXPECT_THAT(answering, HasSubstr(R"("device_class":"connectivity")"));
    EXPECT_THAT(answering, HasSubstr(R"("default_entity_id":"binary_sensor.rivo_lab_answering")"));
    EXPECT_THAT(answering, HasSubstr("value_json.receiver_answering and value_json.port_open"));
    EXPECT_THAT(answering, Not(HasSubstr("receiver_availability")));
    EXPECT_THAT(answering, Not(HasSubstr("expire_after")));
    // The others go unavailable while the receiver is silent or its port gone, and expire.
    for (std::size_t i = 1; i < configs.size(); ++i) {
        EXPECT_THAT(configs[i].payload,
                    HasSubstr(R"(,{"topic":"rivo/lab/receiver_availability",)"));
        EXPECT_THAT(configs[i].payload, HasSubstr(R"("expire_after":180,)"));
    }
    // Each entity reads a key the state topic carries; the numbers are shown whole.
    EXPECT_THAT(configs[1].payload, HasSubstr("value_json.last_report.lock_code == 4"));
    EXPECT_THAT(configs[6].payload, HasSubstr("value_json.holdover_s"));
    for (std::size_t i = 3; i < configs.size(); ++i)
        EXPECT_THAT(configs[i].payload, HasSubstr(R"("suggested_display_precision":0)"));
    EXPECT_THAT(configs[2].payload, Not(HasSubstr("suggested_display_precision")));
}

TEST(MqttDiscovery, WithoutAViewOrALimitNoLinkAndNoExpiry) {
    for (const MqttMessage& m : discovery_messages(MqttTopics::under("t"), "lab", settings("1"))) {
        EXPECT_THAT(m.payload, Not(HasSubstr("configuration_url")));
        EXPECT_THAT(m.payload, Not(HasSubstr("expire_after")));
    }
}

TEST(MqttDiscovery, ANameOutsideTheIdCharactersStaysWholeInTheDeviceName) {
    EXPECT_EQ(discovery_id("lab.roof-2_a"), "lab_roof-2_a");
    const std::vector<MqttMessage> configs =
        discovery_messages(MqttTopics::under("t"), "lab.\\roof", settings("1"));
    EXPECT_EQ(configs[1].topic, "homeassistant/binary_sensor/rivo_lab__roof/locked/config");
    EXPECT_THAT(configs[1].payload, HasSubstr(R"("name":"lab.\\roof")"));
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
