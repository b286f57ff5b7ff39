// The modified Allan deviation, which slides one sum along the series, against its definition
// written out: every term's inner sum of m second differences summed afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/deviations.hpp"

namespace rivo::analysis {
namespace {

double modified_allan_written_out(const std::vector<double>& x, double tau0, std::size_t m) {
    const std::size_t terms = x.size() - 3 * m + 1;
    long double sum = 0;
    for (std::size_t j = 0; j < terms; ++j) {
        long double inner = 0;
        for (std::size_t i = j; i < j + m; ++i) inner += x[i + 2 * m] - 2.0L * x[i + m] + x[i];
        sum += inner * inner;
    }
    const long double tau = static_cast<long double>(m) * tau0;
    return static_cast<double>(std::sqrt(sum / (2.0L * m * m * tau * tau * terms)));
}

TEST(ModifiedAllan, SlidingSumAgreesWithTheDefinitionWrittenOut) {
    // A long series far from nil and drifting (a frequency offset), where a sum carried along
    // 20,000 steps would show its rounding first.
    std::mt19937 random(11);
    std::normal_distribution<double> normal(0, 1e-9);
    std::vector<double> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 1e-3 + 2e-9 * static_cast<double>(i) + normal(random);
    const PhaseSeries series(x, 6.0);
    for (const std::size_t m : {1, 2, 7, 64, 1000, 6666}) {
        const Estimate ours = series.mdev(m);
        EXPECT_EQ(ours.terms, static_cast<long long>(x.size() - 3 * m + 1));
        const double expected = modified_allan_written_out(x, 6.0, m);
        // Within 1e-9: where long double is no wider than double (32-bit ARM, valgrind's
        // emulation) the carried sum rounds as a double does, some 1e-11 here; a sum that
        // lost or doubled a step would be off by far more.
        EXPECT_NEAR(ours.value, expected, 1e-9 * expected) << "m = " << m;
    }
    // Exactly three tau of samples: one term.
    EXPECT_EQ(PhaseSeries(std::vector<double>(x.begin(), x.begin() + 9), 1.0).mdev(3).terms, 1);
    EXPECT_EQ(series.mdev(6667).terms, 0);
}

}  // namespace
}  // namespace rivo::analysis
