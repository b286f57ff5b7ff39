#pragma once

#include <cstddef>
#include <span>

#include "analysis/confidence.hpp"
#include "analysis/deviations.hpp"

// The total deviation of a phase series x (seconds, one sample every tau0_s, no gaps) at
// tau = m tau0_s: the overlapping Allan deviation of the series extended at both ends by its
// reflection (x*(1 - j) = 2 x(1) - x(1 + j), x*(N + j) = 2 x(N) - x(N - j)), over the N - 2
// second differences centred on x(2) ... x(N - 1):
//   totvar = sum_(i=2)^(N-1) (x*(i-m) - 2 x*(i) + x*(i+m))^2 / (2 tau^2 (N - 2))
// The reflection gives long tau terms from the whole run, so its interval is narrower there
// than the Allan deviation's. Defined for 1 <= m <= N - 1; otherwise NaN without terms.
namespace rivo::analysis {

Estimate total_deviation(std::span<const double> x_s, double tau0_s, std::size_t m);
// The same from the overlapping Allan deviation of the series at that m, whose terms are the
// total variance's inside the run: only the terms that reach the reflection are summed.
Estimate total_deviation(std::span<const double> x_s, double tau0_s, std::size_t m,
                         const Estimate& allan);

// The equivalent degrees of freedom of the total variance for the frequency noises,
// b T / tau - c with T = (N - 1) tau0 (white FM b = 1.50, c = 0; flicker FM 1.17, 0.22;
// random walk FM 0.93, 0.36); for the phase noises, whose total variance is the Allan
// variance's to within its own spread, and at m = 1, where the two are one estimate, the Allan
// variance's.
double total_deviation_dof(Noise noise, std::size_t n, std::size_t m, double allan_dof);

}  // namespace rivo::analysis
