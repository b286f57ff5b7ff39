#include "host/poll_timer.hpp"

#include <gtest/gtest.h>

#include "base/failure.hpp"
#include "tests/support/fake_clock.hpp"

namespace rivo {
namespace {

TEST(PollTimer, ExpiriesFallEveryPeriodFromTheRestartAndAreOnlyRecorded) {
    testing::FakeClock clock;
    PollTimer timer(clock);
    timer.set_period(3);
    timer.switch_on();
    clock.advance(2.9);
    EXPECT_FALSE(timer.take_expiry());
    clock.advance(0.1);
    EXPECT_TRUE(timer.take_expiry());
    EXPECT_FALSE(timer.take_expiry());  // taken
    clock.advance(2.0);                 // handled late: the period does not stretch
    EXPECT_FALSE(timer.take_expiry());
    clock.advance(1.0);
    EXPECT_TRUE(timer.take_expiry());
}

TEST(PollTimer, SeveralExpiriesBeforeOneIsTakenCountAsOne) {
    testing::FakeClock clock;
    PollTimer timer(clock);
    timer.set_period(3);
    timer.switch_on();
    clock.advance(10);  // expiries at 3, 6 and 9
    EXPECT_TRUE(timer.take_expiry());
    EXPECT_FALSE(timer.take_expiry());
    EXPECT_DOUBLE_EQ(timer.seconds_to_next_expiry(), 2);
}

TEST(PollTimer, PeriodsOutsideOneSecondToOneDayAreRefusedAndChangeNothing) {
    testing::FakeClock clock;
    PollTimer timer(clock);
    timer.set_period(4);
    for (double bad : {0.0, -3.0, 86401.0, 1e30, 2.5}) {
        try {
            timer.set_period(bad);
            ADD_FAILURE() << "period " << bad << " was taken";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Illegal function call");
        }
    }
    EXPECT_EQ(timer.period_s(), 4);
    timer.set_period(86400);
    EXPECT_EQ(timer.period_s(), 86400);
}

TEST(PollTimer, AnOffTimerOrOneWithoutPeriodNeverExpires) {
    testing::FakeClock clock;
    PollTimer timer(clock);
    timer.switch_on();
    clock.advance(1e6);
    EXPECT_FALSE(timer.take_expiry());
    timer.set_period(1);
    PollTimer off(clock);
    off.set_period(1);
    clock.advance(5);
    EXPECT_FALSE(off.take_expiry());
}

TEST(TimeText, RoundsToTheNearestSecondWithAHalfGoingUp) {
    EXPECT_EQ(time_text_for(12 * 3600 + 29.49), "12:00:29");
    EXPECT_EQ(time_text_for(12 * 3600 + 29.5), "12:00:30");
    EXPECT_EQ(time_text_for(0), "00:00:00");
    EXPECT_EQ(time_text_for(86399.4), "23:59:59");
    EXPECT_EQ(time_text_for(86399.6), "00:00:00");
}

}  // namespace
}  // namespace rivo
