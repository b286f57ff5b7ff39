#pragma once

#include <cstddef>
#include <span>

// The time interval error figures telecom practice reads from a phase series x (seconds, one
// sample every tau0, no gaps) over an observation interval of m samples (tau = m tau0):
//   MTIE:    the largest peak-to-peak phase within any window of m + 1 consecutive samples;
//   TIE rms: sqrt(sum (x[i+m] - x[i])^2 / (N - m)), the rms of the phase change over tau.
// Both in seconds; NaN when the series is shorter than m + 1 samples.
namespace rivo::analysis {

double maximum_time_interval_error(std::span<const double> x_s, std::size_t m);
double time_interval_error_rms(std::span<const double> x_s, std::size_t m);
// The TIE rms from its sum of squared first differences over `terms` of them.
double tie_rms_of(long double sum, std::size_t terms);

}  // namespace rivo::analysis
