#include "notify/mqtt_target.hpp"

#include <gtest/gtest.h>

namespace rivo::notify {
namespace {

struct TargetCase {
    const char* text;
    bool valid;
    const char* user = "";
    const char* host = "";
    int port = 0;  // 0: none given
};

TEST(MqttTarget, ReadsUserHostAndPortAndRefusesWhatIsNoAddress) {
    const TargetCase cases[] = {
        {"localhost", true, "", "localhost"},
        {"broker.lan:1884", true, "", "broker.lan", 1884},
        {"rivo@192.0.2.7", true, "rivo", "192.0.2.7"},
        {"me@mail@host:8883", true, "me@mail", "host", 8883},  // the last @ ends the user
        {"[::1]:1883", true, "", "::1", 1883},
        {"u@[fe80::1]", true, "u", "fe80::1"},
        {"", false},
        {"@host", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:12ab", false},
        {"::1", false},  // an IPv6 address needs brackets to be told from a port
        {"[::1", false},
        {"[::1]1883", false},
        {"[]:1883", false},
        {"ho st", false},
        {"a/b", false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const std::optional<MqttTarget> target = parse_mqtt_target(c.text, why);
        ASSERT_EQ(target.has_value(), c.valid) << why;
        if (!c.valid) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(target->user, c.user);
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port.value_or(0), c.port);
    }
}

TEST(MqttTarget, ThePortLeftOutIsTheProtocolsOwnWithAndWithoutTls) {
    std::string why;
    const MqttTarget target = *parse_mqtt_target("host", why);
    EXPECT_EQ(target.port_or_default(false), 1883);
    EXPECT_EQ(target.port_or_default(true), 8883);
    EXPECT_EQ(host_port_text("::1", 1883), "[::1]:1883");
    EXPECT_EQ(host_port_text("host", 1883), "host:1883");
}

TEST(MqttTarget, APrefixIsPlainTopicLevels) {
    EXPECT_TRUE(is_topic_prefix("rivo/lab"));
    EXPECT_TRUE(is_topic_prefix("house"));
    for (const char* bad : {"", "/rivo", "rivo/", "a//b", "rivo/+", "rivo/#", "$SYS/x",
                            "homeassistant", "homeassistant/x", "a\nb"}) {
        EXPECT_FALSE(is_topic_prefix(bad)) << bad;
    }
}

}  // namespace
}  // namespace rivo::notify
