#include "tests/support/fake_serial_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.hpp"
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

// A wait ends at the arrival of the line feed after a prompt, or of the byte that fills half
// the queue, whatever came and went since the last wait (the line keeps what its last wait
// found, so these check that it stays true).
struct LineWithPrompt : ::testing::Test {
    FakeClock clock;
    FakeSerialLine line{clock};
    static constexpr double kByteS = 0.001;
    LineWithPrompt() {
        line.set_wake([] {}, {"scpi>"});
        line.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
    }
    // How long a wait lasts.
    double wait(double timeout_s = 10) {
        const double start_s = clock.now();
        line.wait_for_bytes(clock, timeout_s);
        return clock.now() - start_s;
    }
};

TEST_F(LineWithPrompt, AWaitEndsAtTheLineFeedAfterAPromptEvenWhenBytesCameAndWentSinceTheLastWait) {
    const std::string lines(100, '\n');
    line.arrive_paced(lines, kByteS);
    EXPECT_DOUBLE_EQ(wait(), 10);  // no wake: all of it delivered meanwhile
    line.arrive(lines);
    EXPECT_EQ(line.bytes_waiting(), 200u);  // delivered past what the last wait looked at
    line.arrive_paced("scpi>\r\n", kByteS);
    EXPECT_NEAR(wait(), 7 * kByteS, 1e-9);
    line.arrive_paced("x\r\nscpi>\r\n", kByteS);
    clock.advance(3 * kByteS);  // the first line feed delivered: it does not wake
    EXPECT_NEAR(wait(), 7 * kByteS, 1e-9);
}

TEST_F(LineWithPrompt, AWaitForAHalfFullQueueEndsOneByteLaterForEveryByteReadMeanwhile) {
    const std::size_t half = SerialLine::kReceiveQueueBytes / 2;
    line.arrive(std::string(half - 10, 'a'));
    line.arrive_paced(std::string(20, 'b'), kByteS);
    EXPECT_NEAR(wait(4 * kByteS), 4 * kByteS, 1e-9);  // cut short, due at the tenth 'b'
    line.read();
    line.read();
    EXPECT_NEAR(wait(), 8 * kByteS, 1e-9);
}

}  // namespace
}  // namespace rivo
