#include "tests/support/sim_link.hpp"

#include <gtest/gtest.h>

#include "base/failure.hpp"

namespace rivo::testing {
namespace {

// The monitor's side in fake time: takes whatever has arrived by now.
std::string drain(FakeSerialLine& line) {
    std::string got;
    while (line.bytes_waiting() > 0) got.push_back(static_cast<char>(line.read()));
    return got;
}

struct SimLinkTest : ::testing::Test {
    FakeClock clock;
    FakeSerialLine line{clock};
    SimLinkTest() { line.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096"); }
};

TEST_F(SimLinkTest, EchoAndAnswerArriveOneByteTimeApartAtTheLineSpeed) {
    SimLink link(line, clock, {}, 9600);
    EXPECT_DOUBLE_EQ(link.byte_time_s(), 10.0 / 9600);
    line.write("*");
    EXPECT_EQ(drain(line), "");  // nothing arrives before one byte has crossed the line
    clock.advance(link.byte_time_s());
    EXPECT_EQ(drain(line), "*");
    line.write("CLS\r");
    const std::string reply = "CLS\r\nscpi>";
    clock.advance(link.byte_time_s() * (reply.size() - 0.5));
    EXPECT_EQ(drain(line), reply.substr(0, reply.size() - 1));
    clock.advance(link.byte_time_s());
    EXPECT_EQ(drain(line), ">");
}

TEST_F(SimLinkTest, StatusAnswerTakesItsLengthInByteTimes) {
    SimLink link(line, clock, {}, 19200);
    line.write(":SYST:STAT?\r");
    const std::string expected =
        ":SYST:STAT?\r\n" + sim::Receiver({}).status_screen_at(0) + "scpi>";
    EXPECT_NEAR(line.last_arrival_s(), expected.size() * link.byte_time_s(), 1e-9);
    clock.advance(2);
    EXPECT_EQ(drain(line), expected);
}

TEST_F(SimLinkTest, BurstOverrunsTheReceiveQueueAtOnce) {
    SimLink link(line, clock);
    link.inject(sim::FaultKind::burst, 6000);
    EXPECT_EQ(line.bytes_waiting(), SerialLine::kReceiveQueueBytes);
    EXPECT_THROW(line.read(), Failure);
}

TEST_F(SimLinkTest, ScheduledSilenceMakesTheReceiverDeafUntilItEnds) {
    SimLink link(line, clock);
    link.schedule({sim::FaultKind::silence, 5, 10});
    clock.advance(5);
    line.write("*CLS\r");
    clock.advance(1);
    EXPECT_EQ(drain(line), "");
    clock.advance(9);
    line.write("*CLS\r");
    clock.advance(1);
    EXPECT_EQ(drain(line), "*CLS\r\nscpi>");
}

TEST_F(SimLinkTest, HangUpSilencesTheLineForItsSeconds) {
    SimLink link(line, clock);
    line.write(":SY");
    link.inject(sim::FaultKind::hang_up, 3);
    clock.advance(1);
    drain(line);
    line.write("*CLS\r");
    clock.advance(1);
    EXPECT_EQ(drain(line), "");
    clock.advance(2);
    line.write("*CLS\r");
    clock.advance(1);
    EXPECT_EQ(drain(line), "*CLS\r\nscpi>");
}

TEST_F(SimLinkTest, NoiseFollowsAnAnswerStillOnItsWay) {
    SimLink link(line, clock);
    line.write("*CLS\r");
    link.inject(sim::FaultKind::noise, 100);
    clock.advance(1);
    const std::string got = drain(line);
    ASSERT_EQ(got.size(), std::string("*CLS\r\nscpi>").size() + 100);
    EXPECT_EQ(got.substr(0, 11), "*CLS\r\nscpi>");
}

}  // namespace
}  // namespace rivo::testing
