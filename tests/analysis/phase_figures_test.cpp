// The one-pass figures of a tau are the figures computed alone, to the bit, at every length
// where some or all of them have terms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/deviations.hpp"
#include "analysis/time_interval_error.hpp"

namespace rivo::analysis {
namespace {

// Bitwise, NaN included.
void expect_same(double one_pass, double alone) {
    if (std::isnan(alone)) {
        EXPECT_TRUE(std::isnan(one_pass)) << one_pass;
    } else {
        EXPECT_EQ(one_pass, alone);
    }
}

void expect_same(const Estimate& one_pass, const Estimate& alone) {
    expect_same(one_pass.value, alone.value);
    EXPECT_EQ(one_pass.terms, alone.terms);
}

TEST(PhaseFigures, OnePassIsEachFigureAlone) {
    // Far from nil and drifting, with values decades apart.
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0, 1e-9);
    std::vector<double> series(3001);
    double level = 4e-6;
    for (std::size_t i = 0; i < series.size(); ++i)
        series[i] = (level += 2e-11 + normal(random)) * (i % 7 == 0 ? 1e-7 : 1);
    const struct {
        std::size_t n, m;
    } cases[] = {
        {3001, 1},    {3001, 7}, {3001, 64}, {3001, 1000},  // every figure has terms
        {3000, 1000},                                       // n = 3m: MDEV alone of the three
        {2001, 1000},                                       // n = 2m + 1: ADEV and TIE
        {1001, 1000},                                       // n = m + 1: TIE alone
        {1000, 1000},                                       // nothing
        {3001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " m " << c.m);
        const std::span<const double> x(series.data(), c.n);
        const PhaseSeries phase(x, 6);
        const PhaseFigures figures = phase.figures(c.m);
        expect_same(figures.adev, phase.adev(c.m));
        expect_same(figures.mdev, phase.mdev(c.m));
        expect_same(figures.hdev, phase.hdev(c.m));
        expect_same(figures.tie_rms_s, time_interval_error_rms(x, c.m));
    }
}

}  // namespace
}  // namespace rivo::analysis
