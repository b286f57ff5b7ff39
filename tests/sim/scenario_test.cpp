#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "sim/receiver.hpp"
#include "sim/status_screen.hpp"

namespace rivo::sim {
namespace {

TEST(Scenario, NamesReadBackAndUnknownNamesAreRefused) {
    for (Scenario s :
         {Scenario::steady, Scenario::power_up, Scenario::holdover, Scenario::satellites}) {
        EXPECT_EQ(scenario_named(scenario_name(s)), s);
    }
    EXPECT_EQ(scenario_named("Steady"), std::nullopt);
    EXPECT_EQ(scenario_named("power_up"), std::nullopt);
}

TEST(Scenario, SameSeedGivesTheSameScreensHoweverOftenItIsAsked) {
    Receiver asked_every_second({Scenario::satellites, 99});
    Receiver asked_rarely({Scenario::satellites, 99});
    for (int t = 0; t <= 1800; ++t) asked_every_second.status_screen_at(t + 0.5);
    EXPECT_EQ(asked_every_second.status_screen_at(1800.7), asked_rarely.status_screen_at(1800.2));

    Receiver other_seed({Scenario::satellites, 100});
    EXPECT_NE(other_seed.status_screen_at(1800), asked_rarely.status_screen_at(1800));
}

TEST(Scenario, TimeNeverRunsBackwards) {
    Receiver receiver({Scenario::steady, 3});
    const std::string later = receiver.status_screen_at(500);
    EXPECT_EQ(receiver.status_screen_at(100), later);
}

TEST(Scenario, PowerUpWarmsThenRecoversThenLocksWhileSatellitesAreAcquired) {
    Receiver receiver({Scenario::power_up, 5});
    const Reading cold = receiver.reading_at(10);
    EXPECT_EQ(cold.state, LockState::power_up);
    EXPECT_EQ(cold.tracked, 0);
    EXPECT_GT(std::fabs(cold.pps_offset_ns), 100);
    EXPECT_LT(cold.survey_fraction, 1);
    EXPECT_EQ(receiver.reading_at(170).state, LockState::power_up);
    EXPECT_GT(receiver.reading_at(170).tracked, 0);
    EXPECT_EQ(receiver.reading_at(300).state, LockState::recover);
    const Reading locked = receiver.reading_at(1800);
    EXPECT_EQ(locked.state, LockState::locked);
    EXPECT_LT(std::fabs(locked.pps_offset_ns), 20);
    EXPECT_EQ(locked.survey_fraction, 1);
}

TEST(Scenario, HoldoverLosesTheSkyDriftsAndComesBackEveryHour) {
    Receiver receiver({Scenario::holdover, 11});
    for (double hour_s : {0.0, 3600.0}) {
        EXPECT_EQ(receiver.reading_at(hour_s + 600).state, LockState::locked);
        const Reading hold = receiver.reading_at(hour_s + 1790);
        EXPECT_EQ(hold.state, LockState::hold);
        EXPECT_EQ(hold.tracked, 0);
        EXPECT_GT(hold.visible, 0);
        EXPECT_NEAR(hold.holdover_s, 890, 1);
        EXPECT_EQ(receiver.reading_at(hour_s + 1900).state, LockState::recover);
        EXPECT_EQ(receiver.reading_at(hour_s + 3000).state, LockState::locked);
        EXPECT_GT(receiver.reading_at(hour_s + 3000).tracked, 3);
    }
}

TEST(Scenario, HoldoverFreezesTheSteeringAndLetsTheTimeErrorWalkAway) {
    Receiver receiver({Scenario::holdover, 11});
    double largest_locked_ns = 0;
    for (int t = 100; t < 900; t += 7) {
        largest_locked_ns =
            std::max(largest_locked_ns, std::fabs(receiver.reading_at(t).pps_offset_ns));
    }
    EXPECT_LT(largest_locked_ns, 15);
    const double efc_at_start = receiver.reading_at(1000).efc;
    EXPECT_EQ(receiver.reading_at(1700).efc, efc_at_start);
    // 0.01 to 0.03 ns/s for almost 900 s, plus noise.
    EXPECT_GT(std::fabs(receiver.reading_at(1795).pps_offset_ns), 6);
}

TEST(Scenario, SteadyLockWandersAFewNanosecondsAndTheEfcDriftsSlowly) {
    Receiver receiver({Scenario::steady, 21});
    double previous_efc = receiver.reading_at(0).efc;
    const double first_efc = previous_efc;
    double sum_ns = 0, sum_squares_ns = 0;
    int samples = 0;
    for (int t = 1; t <= 6 * 3600; ++t) {
        const Reading r = receiver.reading_at(t);
        EXPECT_EQ(r.state, LockState::locked);
        ASSERT_LT(std::fabs(r.efc - previous_efc), 5) << "at " << t;
        previous_efc = r.efc;
        sum_ns += r.pps_offset_ns;
        sum_squares_ns += r.pps_offset_ns * r.pps_offset_ns;
        ++samples;
    }
    const double mean_ns = sum_ns / samples;
    const double spread_ns = std::sqrt(sum_squares_ns / samples - mean_ns * mean_ns);
    EXPECT_LT(std::fabs(mean_ns), 1);
    EXPECT_GT(spread_ns, 0.5);
    EXPECT_LT(spread_ns, 5);
    EXPECT_GT(std::fabs(previous_efc - first_efc), 1);  // it does move over hours
}

// Every channel's satellite, second by second: small steps while the same satellite stays.
void expect_smooth_sky(Scenario scenario, double span_s, std::set<int>& prns_seen) {
    Receiver receiver({scenario, 8});
    Reading before = receiver.reading_at(0);
    for (int t = 1; t <= span_s; ++t) {
        const Reading now = receiver.reading_at(t);
        ASSERT_LE(now.tracked, now.visible);
        ASSERT_LE(now.tracked, kChannels);
        for (int c = 0; c < kChannels; ++c) {
            const SatelliteView& a = before.channels[static_cast<std::size_t>(c)];
            const SatelliteView& b = now.channels[static_cast<std::size_t>(c)];
            if (b.prn != 0) {
                prns_seen.insert(b.prn);
                ASSERT_GE(b.elevation_deg, kElevationMask_deg);
                ASSERT_GT(b.level, 25);
                ASSERT_LT(b.level, 56);
            }
            if (a.prn == 0 || a.prn != b.prn) continue;
            const double turn_deg = std::remainder(b.azimuth_deg - a.azimuth_deg, 360.0);
            ASSERT_LT(std::fabs(b.elevation_deg - a.elevation_deg), 1.0) << t << " ch " << c;
            ASSERT_LT(std::fabs(turn_deg), 1.5) << t << " ch " << c;
            ASSERT_LT(std::fabs(b.level - a.level), 1.5) << t << " ch " << c;
        }
        before = now;
    }
}

TEST(Scenario, SatellitesRiseCrossTheSkyAndSetSmoothlyWithinMinutes) {
    std::set<int> prns_seen;
    expect_smooth_sky(Scenario::satellites, 3600, prns_seen);
    EXPECT_GT(prns_seen.size(), 16u);  // many more passes than channels in an hour
}

TEST(Scenario, SteadySkyMovesSlowlyAndKeepsMostChannelsBusy) {
    std::set<int> prns_seen;
    expect_smooth_sky(Scenario::steady, 1800, prns_seen);
    const Reading r = Receiver({Scenario::steady, 8}).reading_at(1800);
    EXPECT_GE(r.tracked, 5);
    EXPECT_GE(r.visible, r.tracked);
}

}  // namespace
}  // namespace rivo::sim
