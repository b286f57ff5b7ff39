#include "analysis/total_deviation.hpp"

#include <cmath>
#include <limits>

namespace rivo::analysis {

Estimate total_deviation(std::span<const double> x, double tau0_s, std::size_t m) {
    const std::size_t n = x.size();
    if (n < 3 || m < 1 || m > n - 1) return {std::numeric_limits<double>::quiet_NaN(), 0};
    const auto last = static_cast<long long>(n) - 1;
    // The series reflected about its first and its last sample.
    const auto extended = [&](long long k) -> long double {
        if (k < 0) return 2.0L * x[0] - x[static_cast<std::size_t>(-k)];
        if (k > last)
            return 2.0L * x[static_cast<std::size_t>(last)] -
                   x[static_cast<std::size_t>(2 * last - k)];
        return x[static_cast<std::size_t>(k)];
    };
    const auto step = static_cast<long long>(m);
    long double sum = 0;
    for (long long i = 1; i < last; ++i) {
        // Most terms lie inside the run; only those near its ends reach the reflection.
        const long double d = i >= step && i + step <= last
                                  ? x[static_cast<std::size_t>(i - step)] -
                                        2.0L * x[static_cast<std::size_t>(i)] +
                                        x[static_cast<std::size_t>(i + step)]
                                  : extended(i - step) - 2 * extended(i) + extended(i + step);
        sum += d * d;
    }
    const long double tau = static_cast<long double>(m) * tau0_s;
    const auto terms = static_cast<long long>(n - 2);
    const long double totvar = sum / (2 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(totvar)), terms};
}

double total_deviation_dof(Noise noise, std::size_t n, std::size_t m, double allan_dof) {
    if (m == 0 || n < 2) return std::numeric_limits<double>::quiet_NaN();
    const double spans = static_cast<double>(n - 1) / static_cast<double>(m);  // T / tau
    switch (noise) {
        case Noise::white_fm:
            return 1.50 * spans;
        case Noise::flicker_fm:
            return 1.17 * spans - 0.22;
        case Noise::random_walk_fm:
            return 0.93 * spans - 0.36;
        default:
            return allan_dof;
    }
}

}  // namespace rivo::analysis
