// The total deviation against the values NIST publishes for its 1000-point frequency set
// (W. J. Riley, "Handbook of Frequency Stability Analysis", NIST Special Publication 1065
// (2008), the table of results for the set), and the total deviation, MTIE and TIE rms
// against direct brute-force computations from their definitions on small sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/confidence.hpp"
#include "analysis/deviations.hpp"
#include "analysis/time_interval_error.hpp"
#include "analysis/total_deviation.hpp"
#include "tests/analysis/reference_data.hpp"

namespace rivo::analysis {
namespace {

using testing::nist_frequency_set_as_phase;
using testing::same_to_six_digits;

TEST(TotalDeviation, ThousandPointFrequencySetAtTau1_10_100) {
    const std::vector<double> phase = nist_frequency_set_as_phase();
    const struct {
        std::size_t m;
        double totdev;
    } cases[] = {{1, 2.922319e-01}, {10, 9.134743e-02}, {100, 3.406530e-02}};
    for (const auto& c : cases) {
        const double ours = total_deviation(phase, 1.0, c.m).value;
        EXPECT_TRUE(same_to_six_digits(ours, c.totdev)) << "m = " << c.m << ": " << ours;
    }
}

std::vector<double> random_phase(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    std::vector<double> x(n);
    double level = 0;
    for (double& v : x) v = level += normal(random);
    return x;
}

// The extended series written out whole, then the Allan sum over it.
double brute_force_total_deviation(const std::vector<double>& x, double tau0, std::size_t m) {
    const std::size_t n = x.size();
    std::vector<double> extended;
    for (std::size_t j = n - 2; j >= 1; --j) extended.push_back(2 * x[0] - x[j]);
    const std::size_t offset = extended.size();  // where x[0] stands
    extended.insert(extended.end(), x.begin(), x.end());
    for (std::size_t j = 1; j <= n - 2; ++j) extended.push_back(2 * x[n - 1] - x[n - 1 - j]);
    double sum = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double d =
            extended[offset + i - m] - 2 * extended[offset + i] + extended[offset + i + m];
        sum += d * d;
    }
    const double tau = static_cast<double>(m) * tau0;
    return std::sqrt(sum / (2 * tau * tau * static_cast<double>(n - 2)));
}

TEST(TotalDeviation, AgreesWithTheReflectedSeriesWrittenOut) {
    const std::vector<double> x = random_phase(23, 7);
    for (std::size_t m = 1; m <= x.size() - 1; ++m) {
        const Estimate ours = total_deviation(x, 2.0, m);
        EXPECT_NEAR(ours.value, brute_force_total_deviation(x, 2.0, m), 1e-12 * ours.value)
            << "m = " << m;
        EXPECT_EQ(ours.terms, 21);
        // From the Allan deviation's terms, which are its own inside the run.
        const Estimate from_allan = total_deviation(x, 2.0, m, PhaseSeries(x, 2.0).adev(m));
        EXPECT_NEAR(from_allan.value, ours.value, 1e-12 * ours.value) << "m = " << m;
    }
    EXPECT_EQ(total_deviation(x, 2.0, x.size()).terms, 0);
    EXPECT_TRUE(std::isnan(total_deviation(std::vector<double>{1, 2}, 1.0, 1).value));
}

// At m = 1 the total variance is the Allan variance, term for term, so it has the Allan
// variance's freedom: for white FM over N = 1000 phase samples a Monte Carlo of 20,000 runs
// (tests/analysis/total_deviation_edf_monte_carlo.py 1000 20000, seed 1065) gives an edf of
// 668.0, where b T / tau with b = 1.50 gives 1498.5 and an interval too narrow by a factor of
// about 1.5. From m = 2 on the published b T / tau - c forms stand.
TEST(TotalDeviation, AtOneTau0TakesTheAllanFreedom) {
    constexpr std::size_t n = 1000;
    const double allan_dof = equivalent_dof(Estimator::overlapping_allan, Noise::white_fm, n, 1);
    const double at_one = total_deviation_dof(Noise::white_fm, n, 1, allan_dof);
    EXPECT_EQ(at_one, allan_dof);
    EXPECT_NEAR(at_one, 668.0, 668.0 * 0.03);
    EXPECT_DOUBLE_EQ(total_deviation_dof(Noise::white_fm, n, 2, 0), 1.50 * 999 / 2);
    EXPECT_DOUBLE_EQ(total_deviation_dof(Noise::flicker_fm, n, 4, 0), 1.17 * 999 / 4 - 0.22);
}

TEST(TimeIntervalError, AgreesWithEveryWindowSearched) {
    const std::vector<double> x = random_phase(40, 3);
    for (std::size_t m = 1; m < x.size(); ++m) {
        double widest = 0, squares = 0;
        for (std::size_t i = 0; i + m < x.size(); ++i) {
            const auto [low, high] = std::minmax_element(x.begin() + static_cast<long>(i),
                                                         x.begin() + static_cast<long>(i + m + 1));
            widest = std::max(widest, *high - *low);
            squares += (x[i + m] - x[i]) * (x[i + m] - x[i]);
        }
        EXPECT_DOUBLE_EQ(maximum_time_interval_error(x, m), widest) << "m = " << m;
        EXPECT_NEAR(time_interval_error_rms(x, m),
                    std::sqrt(squares / static_cast<double>(x.size() - m)), 1e-12)
            << "m = " << m;
    }
    EXPECT_TRUE(std::isnan(maximum_time_interval_error(x, x.size())));
    EXPECT_TRUE(std::isnan(time_interval_error_rms(x, x.size())));
}

TEST(TimeIntervalError, AWindowHoldsItsPeakToPeakWhereverItLies) {
    // A step in the middle: every window over it sees the whole step, none before or after.
    const std::vector<double> x = {0, 0, 0, 5, 5, 5, 2};
    EXPECT_DOUBLE_EQ(maximum_time_interval_error(x, 1), 5);
    EXPECT_DOUBLE_EQ(maximum_time_interval_error(x, 6), 5);
    EXPECT_DOUBLE_EQ(time_interval_error_rms(x, 6), 2);
}

}  // namespace
}  // namespace rivo::analysis
