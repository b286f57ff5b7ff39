#include "analysis/confidence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace rivo::analysis {
namespace {

// Table values of the chi-squared distribution (any statistics table).
TEST(ChiSquared, QuantilesAgreeWithTheTables) {
    const struct {
        double p, dof, x;
    } cases[] = {{0.5, 1, 0.454936},
                 {0.975, 10, 20.4832},
                 {0.025, 10, 3.24697},
                 {0.95, 2, 5.99146},
                 {0.05, 100, 77.9295}};
    for (const auto& c : cases) {
        EXPECT_NEAR(chi_squared_quantile(c.p, c.dof), c.x, c.x * 2e-6) << c.p << " " << c.dof;
    }
    // Far beyond the tables the normal approximation takes over; it is continuous there.
    EXPECT_NEAR(chi_squared_quantile(0.8413447460685429, 1000.0001) /
                    chi_squared_quantile(0.8413447460685429, 999.9999),
                1.0, 1e-5);
}

TEST(ChiSquared, TheIntervalHoldsTheValue) {
    const Interval i = confidence_68(1e-9, 10);
    EXPECT_LT(i.low, 1e-9);
    EXPECT_GT(i.high, 1e-9);
    EXPECT_NEAR(i.low, 1e-9 * std::sqrt(10 / 14.0001), 1e-11);  // chi2(0.841, 10) = 14.0
}

// chi2(0.975, 10) = 20.483 and chi2(0.025, 10) = 3.247, from the chi-squared table (NIST/
// SEMATECH e-Handbook of Statistical Methods, 1.3.6.7.4, critical values of the chi-square
// distribution); the 95 % interval holds the 68 % one.
TEST(ChiSquared, TheNinetyFivePerCentIntervalHoldsTheSixtyEight) {
    const Interval narrow = confidence_68(1e-9, 10);
    const Interval wide = confidence_95(1e-9, 10);
    EXPECT_NEAR(wide.low, 1e-9 * std::sqrt(10 / 20.483), 1e-12);
    EXPECT_NEAR(wide.high, 1e-9 * std::sqrt(10 / 3.247), 1e-12);
    EXPECT_LT(wide.low, narrow.low);
    EXPECT_GT(wide.high, narrow.high);
    // Past the series' reach the quantiles come from the cube-root approximation.
    const Interval many = confidence_95(1.0, 1e6);
    EXPECT_NEAR(many.low, 1 - 1.959964 / std::sqrt(2e6), 1e-5);
    EXPECT_NEAR(many.high, 1 + 1.959964 / std::sqrt(2e6), 1e-5);
}

// White FM at m = 1: the terms are first differences of independent frequencies, so the
// covariances are R(0) = 2, R(+-1) = -1 and nothing further, and the degrees of freedom of
// M terms are M R0^2 / (R0^2 + 2 (1 - 1/M) R1^2).
TEST(EquivalentDof, WhiteFmAtOneSampleIsExact) {
    for (const std::size_t n : {9u, 100u, 1001u}) {
        const double m_terms = static_cast<double>(n - 2);
        const double exact = m_terms * 4 / (4 + 2 * (1 - 1 / m_terms));
        EXPECT_NEAR(equivalent_dof(Estimator::overlapping_allan, Noise::white_fm, n, 1), exact,
                    1e-9 * exact);
    }
}

TEST(EquivalentDof, FollowsTheNoiseAndTheLengthOfTheRun) {
    const std::size_t n = 10000;
    const double white_pm = equivalent_dof(Estimator::overlapping_allan, Noise::white_pm, n, 8);
    const double white_fm = equivalent_dof(Estimator::overlapping_allan, Noise::white_fm, n, 8);
    const double walk = equivalent_dof(Estimator::overlapping_allan, Noise::random_walk_fm, n, 8);
    EXPECT_GT(white_pm, white_fm);
    EXPECT_GT(white_fm, walk);
    EXPECT_LT(equivalent_dof(Estimator::overlapping_allan, Noise::white_fm, n / 10, 8), white_fm);
    // The Allan estimator's simple approximation for white FM, [3(N-1)/2m - 2(N-2)/N] 4m^2 /
    // (4m^2 + 5), is within a few per cent.
    const double m = 8, nn = static_cast<double>(n);
    const double approximate =
        (3 * (nn - 1) / (2 * m) - 2 * (nn - 2) / nn) * 4 * m * m / (4 * m * m + 5);
    EXPECT_NEAR(white_fm / approximate, 1, 0.05);
    EXPECT_TRUE(std::isnan(equivalent_dof(Estimator::overlapping_hadamard, Noise::white_fm, 6, 2)));
}

// Phase series of a known noise from SP 1065's portable generator: uniform steps, summed once
// for white FM and twice for random walk FM.
std::vector<double> noise_series(int integrations, std::size_t n) {
    std::uint64_t state = 1234567890;
    std::vector<double> x(n);
    double level = 0, frequency = 0;
    for (std::size_t i = 0; i < n; ++i) {
        state = (16807 * state) % 2147483647;
        const double u = static_cast<double>(state) / 2147483647.0 - 0.5;
        if (integrations == 0) {
            x[i] = u;
        } else if (integrations == 1) {
            level += u;
            x[i] = level;
        } else {
            frequency += u;
            level += frequency;
            x[i] = level;
        }
    }
    return x;
}

TEST(NoiseIdentification, TellsWhitePmWhiteFmAndRandomWalkFm) {
    EXPECT_EQ(identify_noise(noise_series(0, 2000), 1), Noise::white_pm);
    EXPECT_EQ(identify_noise(noise_series(1, 2000), 4), Noise::white_fm);
    EXPECT_EQ(identify_noise(noise_series(2, 2000), 2), Noise::random_walk_fm);
    EXPECT_FALSE(identify_noise(noise_series(1, 2000), 100));        // 20 points: too few
    EXPECT_FALSE(identify_noise(std::vector<double>(100, 5.0), 1));  // constant: no noise
}

}  // namespace
}  // namespace rivo::analysis
