// The degrees of freedom of the overlapping Allan, modified Allan and overlapping Hadamard
// variances at long tau, against two independent sources:
// - SP 1065's closed form for white PM with the overlapping Allan variance, (N+1)(N-2m) /
//   (2(N-m)) (W. J. Riley, "Handbook of Frequency Stability Analysis", NIST Special
//   Publication 1065 (2008), the table of edf formulas for the overlapping Allan variance),
//   and the exact sum that white PM gives, whose terms are correlated only at lags 0, m, 2m;
// - a Monte Carlo of the estimators themselves: bench/edf/edf_monte_carlo 16384 20000
//   (20,000 series of N = 16384 samples of each noise; edf = 2 E[V]^2 / Var[V] measured),
//   whose figures are copied below. Its standard error is about sqrt((2 + 12/edf) / trials)
//   of the figure; four of them are allowed.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/confidence.hpp"

namespace rivo::analysis {
namespace {

// Must equal the N of the Monte Carlo runs, since every figure in the table below was measured on
// series of this length. It also bounds the factors: at m = 4096 the overlapping Hadamard
// variance, which spans 3m, still has 16384 - 12288 = 4096 terms.
constexpr std::size_t kSamples = 16384;
// Sets only the width of the tolerance in the Monte Carlo test, not any expected figure. It has to
// be the number of series the copied figures came from: a larger value would narrow the bounds
// without the figures being any better.
constexpr double kTrials = 20000;

// Seven factors, each double the last, are held to two references of different strictness: loosely
// to the published fit and almost to rounding against the sum over lags. A slip in the lag weights
// could hide inside the 5 % of the first but not in the second.
TEST(DegreesOfFreedom, WhitePmAllanFollowsSp1065AtEveryFactor) {
    for (std::size_t m = 64; m <= 4096; m *= 2) {
        // Both go to double before any arithmetic, so the quotients below are not cut to whole
        // numbers and no difference is taken in unsigned integers.
        const double n = kSamples, mm = static_cast<double>(m);
        // At m = 4096 this is 16385 * 8192 / (2 * 12288) = 5461.7, where the sum below gives
        // 5671.4. The ratio is 0.963, so the fit's own error takes up most of the 5 % allowed
        // there; at m = 64 it is about 0.974.
        const double closed_form = (n + 1) * (n - 2 * mm) / (2 * (n - mm));
        const double ours =
            equivalent_dof(Estimator::overlapping_allan, Noise::white_pm, kSamples, m);
        // The closed form is a fit; within a few per cent of the exact figure.
        EXPECT_NEAR(ours / closed_form, 1, 0.05) << "m = " << m;
        // Exact: the terms (x[i+2m] - 2x[i+m] + x[i]) of independent samples have covariance
        // 6, -4, 1 at lags 0, m, 2m and none beyond.
        const double terms = n - 2 * mm;
        // The general form is terms * r0^2 / (r0^2 + 2 * sum of (1 - lag / terms) * r_lag^2), with
        // squared covariances 36, 16 and 1; the weight is the share of terms that have a partner
        // at that lag. At m = 4096 there are 8192 terms, the weights are 0.5 and 0, and the result
        // is 8192 * 36 / 52 = 5671.4. That is the last factor for which the sum holds as written:
        // once 4m exceeds N the weight at lag 2m would turn negative, where the true share is
        // zero.
        const double exact =
            terms * 36 / (36 + 2 * (1 - mm / terms) * 16 + 2 * (1 - 2 * mm / terms) * 1);
        // The tolerance is relative, so it asks for the same nine digits at every factor and
        // leaves room for rounding only.
        EXPECT_NEAR(ours, exact, 1e-9 * exact) << "m = " << m;
    }
    // The case the short run shows: N = 1000, m = 128 (SP 1065's form gives 427).
    EXPECT_NEAR(equivalent_dof(Estimator::overlapping_allan, Noise::white_pm, 1000, 128), 427, 9);
}

// Five noises by three estimators by seven factors, 105 measured figures in all. They run from
// thousands of degrees of freedom down to 1.33, so both the long averages of many terms and the
// runs with hardly any independent ones are covered. Nothing random is drawn here; only the copied
// results are compared.
TEST(DegreesOfFreedom, AgreeWithAMonteCarloOfEachNoiseAndEstimator) {
    const struct {
        Noise noise;
        Estimator estimator;
        std::size_t m;
        // The measured edf, a pure number that carries its own sampling error. A new row needs a
        // figure from the same N and number of trials, or the tolerance computed below does not
        // fit it.
        double monte_carlo;
    } cases[] = {
        {Noise::white_pm, Estimator::overlapping_allan, 64, 8312.78},
        {Noise::white_pm, Estimator::overlapping_allan, 128, 8218.32},
        {Noise::white_pm, Estimator::overlapping_allan, 256, 8263.71},
        {Noise::white_pm, Estimator::overlapping_allan, 512, 7868.85},
        {Noise::white_pm, Estimator::overlapping_allan, 1024, 7696.48},
        {Noise::white_pm, Estimator::overlapping_allan, 2048, 6951.98},
        {Noise::white_pm, Estimator::overlapping_allan, 4096, 5763.71},
        {Noise::white_pm, Estimator::modified_allan, 64, 324.71},
        {Noise::white_pm, Estimator::modified_allan, 128, 160.88},
        {Noise::white_pm, Estimator::modified_allan, 256, 79.33},
        {Noise::white_pm, Estimator::modified_allan, 512, 38.35},
        {Noise::white_pm, Estimator::modified_allan, 1024, 17.37},
        {Noise::white_pm, Estimator::modified_allan, 2048, 7.30},
        {Noise::white_pm, Estimator::modified_allan, 4096, 2.72},
        {Noise::white_pm, Estimator::overlapping_hadamard, 64, 6969.51},
        {Noise::white_pm, Estimator::overlapping_hadamard, 128, 6878.40},
        {Noise::white_pm, Estimator::overlapping_hadamard, 256, 6872.79},
        {Noise::white_pm, Estimator::overlapping_hadamard, 512, 6434.35},
        {Noise::white_pm, Estimator::overlapping_hadamard, 1024, 6111.71},
        {Noise::white_pm, Estimator::overlapping_hadamard, 2048, 5149.83},
        {Noise::white_pm, Estimator::overlapping_hadamard, 4096, 4168.95},
        {Noise::flicker_pm, Estimator::overlapping_allan, 64, 1625.79},
        {Noise::flicker_pm, Estimator::overlapping_allan, 128, 1001.99},
        {Noise::flicker_pm, Estimator::overlapping_allan, 256, 597.83},
        {Noise::flicker_pm, Estimator::overlapping_allan, 512, 349.43},
        {Noise::flicker_pm, Estimator::overlapping_allan, 1024, 200.31},
        {Noise::flicker_pm, Estimator::overlapping_allan, 2048, 105.86},
        {Noise::flicker_pm, Estimator::overlapping_allan, 4096, 50.73},
        {Noise::flicker_pm, Estimator::modified_allan, 64, 253.06},
        {Noise::flicker_pm, Estimator::modified_allan, 128, 125.38},
        {Noise::flicker_pm, Estimator::modified_allan, 256, 61.08},
        {Noise::flicker_pm, Estimator::modified_allan, 512, 29.67},
        {Noise::flicker_pm, Estimator::modified_allan, 1024, 13.86},
        {Noise::flicker_pm, Estimator::modified_allan, 2048, 5.70},
        {Noise::flicker_pm, Estimator::modified_allan, 4096, 2.13},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 64, 1392.98},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 128, 857.26},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 256, 511.10},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 512, 292.91},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 1024, 163.30},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 2048, 80.76},
        {Noise::flicker_pm, Estimator::overlapping_hadamard, 4096, 37.55},
        {Noise::white_fm, Estimator::overlapping_allan, 64, 387.53},
        {Noise::white_fm, Estimator::overlapping_allan, 128, 191.00},
        {Noise::white_fm, Estimator::overlapping_allan, 256, 93.00},
        {Noise::white_fm, Estimator::overlapping_allan, 512, 45.13},
        {Noise::white_fm, Estimator::overlapping_allan, 1024, 21.77},
        {Noise::white_fm, Estimator::overlapping_allan, 2048, 9.81},
        {Noise::white_fm, Estimator::overlapping_allan, 4096, 4.02},
        {Noise::white_fm, Estimator::modified_allan, 64, 250.03},
        {Noise::white_fm, Estimator::modified_allan, 128, 122.57},
        {Noise::white_fm, Estimator::modified_allan, 256, 58.80},
        {Noise::white_fm, Estimator::modified_allan, 512, 28.40},
        {Noise::white_fm, Estimator::modified_allan, 1024, 13.17},
        {Noise::white_fm, Estimator::modified_allan, 2048, 5.52},
        {Noise::white_fm, Estimator::modified_allan, 4096, 1.80},
        {Noise::white_fm, Estimator::overlapping_hadamard, 64, 329.82},
        {Noise::white_fm, Estimator::overlapping_hadamard, 128, 162.10},
        {Noise::white_fm, Estimator::overlapping_hadamard, 256, 78.81},
        {Noise::white_fm, Estimator::overlapping_hadamard, 512, 37.52},
        {Noise::white_fm, Estimator::overlapping_hadamard, 1024, 17.67},
        {Noise::white_fm, Estimator::overlapping_hadamard, 2048, 7.34},
        {Noise::white_fm, Estimator::overlapping_hadamard, 4096, 2.85},
        {Noise::flicker_fm, Estimator::overlapping_allan, 64, 294.77},
        {Noise::flicker_fm, Estimator::overlapping_allan, 128, 147.27},
        {Noise::flicker_fm, Estimator::overlapping_allan, 256, 73.62},
        {Noise::flicker_fm, Estimator::overlapping_allan, 512, 35.26},
        {Noise::flicker_fm, Estimator::overlapping_allan, 1024, 16.59},
        {Noise::flicker_fm, Estimator::overlapping_allan, 2048, 7.51},
        {Noise::flicker_fm, Estimator::overlapping_allan, 4096, 2.91},
        {Noise::flicker_fm, Estimator::modified_allan, 64, 239.06},
        {Noise::flicker_fm, Estimator::modified_allan, 128, 118.65},
        {Noise::flicker_fm, Estimator::modified_allan, 256, 58.64},
        {Noise::flicker_fm, Estimator::modified_allan, 512, 27.53},
        {Noise::flicker_fm, Estimator::modified_allan, 1024, 12.66},
        {Noise::flicker_fm, Estimator::modified_allan, 2048, 5.25},
        {Noise::flicker_fm, Estimator::modified_allan, 4096, 1.52},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 64, 251.34},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 128, 125.39},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 256, 61.90},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 512, 30.02},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 1024, 13.49},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 2048, 5.68},
        {Noise::flicker_fm, Estimator::overlapping_hadamard, 4096, 2.03},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 64, 235.62},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 128, 117.62},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 256, 58.17},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 512, 28.13},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 1024, 13.34},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 2048, 5.97},
        {Noise::random_walk_fm, Estimator::overlapping_allan, 4096, 2.30},
        {Noise::random_walk_fm, Estimator::modified_allan, 64, 194.66},
        {Noise::random_walk_fm, Estimator::modified_allan, 128, 96.82},
        {Noise::random_walk_fm, Estimator::modified_allan, 256, 47.37},
        {Noise::random_walk_fm, Estimator::modified_allan, 512, 22.60},
        {Noise::random_walk_fm, Estimator::modified_allan, 1024, 10.35},
        {Noise::random_walk_fm, Estimator::modified_allan, 2048, 4.24},
        {Noise::random_walk_fm, Estimator::modified_allan, 4096, 1.33},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 64, 244.48},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 128, 122.24},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 256, 59.35},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 512, 28.50},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 1024, 12.96},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 2048, 5.46},
        {Noise::random_walk_fm, Estimator::overlapping_hadamard, 4096, 1.80},
    };
    for (const auto& c : cases) {
        const double ours = equivalent_dof(c.estimator, c.noise, kSamples, c.m);
        // This is a fraction of the figure, not an absolute error, and it grows as the edf falls.
        // For 8312.78 it is sqrt(2.0014 / 20000) = 0.0100, so 4 % is allowed; for 1.33 it is
        // sqrt(11.02 / 20000) = 0.0235, so 9.4 % is. One fixed percentage would be too tight for
        // the short end or too loose for the long one.
        const double standard_error = std::sqrt((2 + 12 / c.monte_carlo) / kTrials);
        // The ratio is compared with 1 because the standard error is relative. Four of them,
        // rather than two, matter with 105 comparisons: at two, several rows would be expected to
        // fall outside by chance alone. The estimator shows in the message as the number of its
        // enum value.
        EXPECT_NEAR(ours / c.monte_carlo, 1, 4 * standard_error)
            << noise_name(c.noise) << ", estimator " << static_cast<int>(c.estimator)
            << ", m = " << c.m << ": " << ours << " against " << c.monte_carlo;
    }
}

// Past the largest tabled factor no covariance table is kept (a year's longest tau would need
// hundreds of megabytes): flicker PM's Allan and Hadamard figures are taken lag by lag, the rest
// at the tabled factor for as many terms per tau. Both against the full tables.
TEST(DegreesOfFreedom, PastTheTablesTheyStayWhatTheTablesGive) {
    // The conversion wraps to the largest std::size_t, so as a limit no factor can exceed it.
    // Passed as the fifth argument of equivalent_dof, it makes the reference figure come from a
    // full table whatever m is.
    constexpr std::size_t kEveryFactorTabled = static_cast<std::size_t>(-1);
    // White PM is not in this list; its overlapping Allan figure is held to the sum over three
    // lags in the first test.
    const Noise noises[] = {Noise::flicker_pm, Noise::white_fm, Noise::flicker_fm,
                            Noise::random_walk_fm};
    const Estimator estimators[] = {Estimator::overlapping_allan, Estimator::modified_allan,
                                    Estimator::overlapping_hadamard};
    for (const Estimator estimator : estimators) {
        for (const Noise noise : noises) {
            // The first factor is the smallest one beyond the limit, where the change of method
            // happens, and the second lies well past it. An error in the comparison with the limit
            // would leave the first one on the wrong side.
            for (const std::size_t m : {kLargestTabledFactor + 1, 4 * kLargestTabledFactor}) {
                // The number of tau that fit in the run, N / m. At 4.5 the overlapping Allan
                // variance has about 2.5m terms and the Hadamard about 1.5m, so the ends of the
                // run weigh heavily; at 20 they have about 18m and 17m, and the figure is nearer
                // to growing in step with the length of the run.
                for (const double tau_per_run : {4.5, 20.0}) {
                    // The cast drops the fraction, so with an odd m the half left by 4.5 m is
                    // lost. Both calls below get this same whole n, so the rounding cannot make
                    // them differ.
                    const auto n = static_cast<std::size_t>(tau_per_run * static_cast<double>(m));
                    // The reference: the same estimator, noise, length and factor, with only the
                    // limit raised.
                    const double tabled =
                        equivalent_dof(estimator, noise, n, m, kEveryFactorTabled);
                    // With the fifth argument left out the default limit applies, and both factors
                    // lie beyond it.
                    const double ours = equivalent_dof(estimator, noise, n, m);
                    // One part in ten thousand, far tighter than the 4 % or more allowed against
                    // the Monte Carlo, because both sides are computed and neither has sampling
                    // error.
                    EXPECT_NEAR(ours, tabled, 1e-4 * tabled)
                        << noise_name(noise) << ", estimator " << static_cast<int>(estimator)
                        << ", m = " << m << ", N = " << n;
                }
            }
        }
    }
}

}  // namespace
}  // namespace rivo::analysis
