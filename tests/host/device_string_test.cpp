#include "host/device_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.hpp"

namespace rivo {
namespace {

std::string device_string(const std::string& port, const std::string& speed) {
    return device_string_for(port, speed);
}

TEST(DeviceString, IsBuiltFromThePortAndTheSpeedWithTheFixedLineOptions) {
    EXPECT_EQ(device_string_for("1", "9600"), "COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
    EXPECT_EQ(device_string_for("/dev/ttyUSB0", ""), "COM/dev/ttyUSB0:,N,8,1,RS,CS0,DS0,RB4096");
}

std::string failure_of(const std::string& text) {
    try {
        parse_device_string(text);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

struct GoodCase {
    std::string text;
    std::string path;
    int speed_bps;
};

TEST(DeviceString, NamesTheDeviceAndTheSpeed) {
    const std::vector<GoodCase> cases = {
        {device_string("1", "9600"), "/dev/ttyS0", 9600},
        {device_string("2", "19200"), "/dev/ttyS1", 19200},
        {device_string("1", ""), "/dev/ttyS0", 300},
        {device_string("/dev/ttyUSB0", "4800"), "/dev/ttyUSB0", 4800},
        {device_string("./receiver-pty", "75"), "./receiver-pty", 75},
        // by-path names hold colons; the speed is the part after the last one.
        {device_string("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "1200"),
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", 1200},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SerialDevice device = parse_device_string(c.text);
        EXPECT_EQ(device.path, c.path);
        EXPECT_EQ(device.speed_bps, c.speed_bps);
    }
}

TEST(DeviceString, AcceptsExactlyTheElevenListedSpeeds) {
    for (int speed : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200}) {
        EXPECT_EQ(parse_device_string(device_string("1", std::to_string(speed))).speed_bps, speed);
    }
    for (const char* speed : {"38400", "57600", "115200", "0", "100", "1234567890123"}) {
        EXPECT_EQ(failure_of(device_string("1", speed)), message::kBadFileName) << speed;
    }
}

struct BadCase {
    std::string text;
    std::string failure;
};

TEST(DeviceString, RefusesMalformedStringsSpeedsAndUnknownPorts) {
    const std::vector<BadCase> cases = {
        {device_string("1", "9600.0"), message::kBadFileName},
        {device_string("1", "+9600"), message::kBadFileName},
        {device_string("1", " 9600"), message::kBadFileName},
        {device_string("1", "96OO"), message::kBadFileName},
        {device_string("/dev/ttyUSB0", "fast"), message::kBadFileName},
        {"COM19600" + std::string(kSerialLineOptions), message::kBadFileName},
        {"LPT1:9600" + std::string(kSerialLineOptions), message::kBadFileName},
        {"com1:9600" + std::string(kSerialLineOptions), message::kBadFileName},
        {"COM1:9600", message::kBadFileName},
        {"COM1:9600,E,7,1,RS,CS0,DS0,RB4096", message::kBadFileName},
        {"", message::kBadFileName},
        {device_string(std::string("/dev/tty\0USB0", 13), "9600"), message::kBadFileName},
        {device_string("3", "9600"), message::kDeviceUnavailable},
        {device_string("", "9600"), message::kDeviceUnavailable},
        {device_string("01", "9600"), message::kDeviceUnavailable},
        {device_string("ttyUSB0", "9600"), message::kDeviceUnavailable},
    };
    for (const BadCase& c : cases) {
        EXPECT_EQ(failure_of(c.text), c.failure) << c.text;
    }
}

}  // namespace
}  // namespace rivo
