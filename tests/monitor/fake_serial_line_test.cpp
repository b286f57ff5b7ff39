#include "tests/support/fake_serial_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/failure.hpp"
#include "tests/support/fake_clock.hpp"

namespace rivo {
namespace {

using testing::FakeClock;
using testing::FakeSerialLine;

std::string failure_of(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const Failure& failure) {
        return failure.what();
    }
}

// The whole-monitor tests stand on the fake line behaving as the real one: same device-string
// rules, same receive queue.
TEST(FakeSerialLine, RefusesTheDeviceStringsTheRealLineRefusesWithTheSameMessages) {
    const char* strings[] = {
        "COM1:9600,N,8,1,RS,CS0,DS0,RB4096",
        "COM1:9601,N,8,1,RS,CS0,DS0,RB4096",
        "COM1:9600",
        "COM3:9600,N,8,1,RS,CS0,DS0,RB4096",
        "COM/dev/ttyUSB0:19200,N,8,1,RS,CS0,DS0,RB4096",
    };
    for (const char* device_string : strings) {
        SCOPED_TRACE(device_string);
        FakeClock clock;
        FakeSerialLine line(clock);
        const std::string real = failure_of([&] { parse_device_string(device_string); });
        EXPECT_EQ(failure_of([&] { line.open(device_string); }), real);
        EXPECT_EQ(line.is_open(), real.empty());
    }
}

TEST(FakeSerialLine, AnEmptyQueueFailsTheReadAndEarlierBytesAreGoneAfterAReopen) {
    FakeClock clock;
    FakeSerialLine line(clock);
    const std::string device = "COM1:9600,N,8,1,RS,CS0,DS0,RB4096";
    line.open(device);
    EXPECT_EQ(failure_of([&] { line.read(); }), message::kInputPastEnd);
    line.arrive("ab");
    EXPECT_EQ(line.read(), 'a');
    line.open(device);  // opening again empties the queue, as the real line does
    EXPECT_EQ(line.bytes_waiting(), 0u);
    EXPECT_EQ(failure_of([&] { line.read(); }), message::kInputPastEnd);
}

}  // namespace
}  // namespace rivo
