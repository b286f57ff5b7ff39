#pragma once

#include <cstddef>
#include <optional>
#include <span>

// How sure a deviation is: the power-law noise that dominates at a tau, the estimator's
// equivalent degrees of freedom for that noise, and the interval the chi-squared distribution
// gives with them.
namespace rivo::analysis {

// The power-law noises by the exponent alpha of the fractional-frequency spectrum S_y ~ f^alpha.
enum class Noise {
    white_pm = 2,
    flicker_pm = 1,
    white_fm = 0,
    flicker_fm = -1,
    random_walk_fm = -2
};

const char* noise_name(Noise noise);  // "white PM", "flicker PM", "white FM", ...
const char* noise_code(Noise noise);  // "WPM", "FPM", "WFM", "FFM", "RWFM": where room is short
// The codes spelled out, for a key beside a plot or table that uses them.
inline constexpr const char* kNoiseCodes =
    "WPM white PM, FPM flicker PM, WFM white FM, FFM flicker FM, RWFM random walk FM";

// The noise at averaging factor m from the lag-1 autocorrelation of the phase taken every m-th
// sample, differenced until the autocorrelation says the result is stationary (at most twice):
// alpha = 2 - 2 (delta + d), delta = r1 / (1 + r1), rounded and held to white PM .. random
// walk FM. Nothing with fewer than kFewestPoints samples (or a constant series).
inline constexpr std::size_t kFewestNoisePoints = 30;
std::optional<Noise> identify_noise(std::span<const double> x, std::size_t m);

// Which estimator: its order of difference and whether it averages the phase over tau.
enum class Estimator { overlapping_allan, modified_allan, overlapping_hadamard };

// The equivalent degrees of freedom of an overlapping estimator over n phase samples at
// averaging factor m, for the noise: 2 E[V]^2 / Var[V] with V the mean of the estimator's
// Gaussian terms, computed from the terms' covariances under that noise (the generalized
// autocovariance of the power-law phase, filtered by the estimator's differences). White PM's
// are exact at every m. The other noises' covariance tables grow with m (at a year's longest
// tau they would hold hundreds of megabytes), so past largest_tabled_factor no table is kept:
// flicker PM's Allan and Hadamard figures take its covariance lag by lag in closed form, and
// the rest are those at that factor for a run of as many terms per tau. Those noises look the
// same at every scale (the frequency noises' power laws; flicker PM once averaged over tau), so
// they depend on how many tau the run spans, to within about 1/m (below 1e-4 past 4096).
inline constexpr std::size_t kLargestTabledFactor = 4096;
double equivalent_dof(Estimator estimator, Noise noise, std::size_t n, std::size_t m,
                      std::size_t largest_tabled_factor = kLargestTabledFactor);

// The value x below which the chi-squared distribution with dof degrees of freedom (any
// positive real) has probability p.
double chi_squared_quantile(double p, double dof);

// The 68 % interval of a deviation: from value * sqrt(dof / chi2(0.841..)) to
// value * sqrt(dof / chi2(0.158..)).
struct Interval {
    double low = 0, high = 0;
};
Interval confidence_68(double deviation, double dof);
// The 95 % interval, the one the field also reads: chi2 at 0.975 and 0.025.
Interval confidence_95(double deviation, double dof);

}  // namespace rivo::analysis
