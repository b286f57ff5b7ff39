#include "platform/system/system_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rivo {
namespace {

TEST(SystemClock, ReadsTheTimeOfDayInHundredths) {
    SystemClock clock;
    const double s = clock.seconds_since_midnight();
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 86400);
    EXPECT_NEAR(s * 100, std::round(s * 100), 1e-6);
    EXPECT_EQ(clock.time_text().size(), 8u);
}

TEST(SystemClock, SleepsForwardOnTheSteadyClockAndIgnoresMeaninglessDurations) {
    SystemClock clock;
    const double start_s = clock.monotonic_s();
    clock.sleep_s(0.02);
    EXPECT_GE(clock.monotonic_s() - start_s, 0.02);
    // These return at once rather than sleep for ever or convert out of range.
    clock.sleep_s(-1);
    clock.sleep_s(std::numeric_limits<double>::quiet_NaN());
    clock.sleep_s(0);
}

}  // namespace
}  // namespace rivo
