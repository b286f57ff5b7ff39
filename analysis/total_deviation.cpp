#include "analysis/total_deviation.hpp"

#include <cmath>
#include <limits>

namespace rivo::analysis {

namespace {

// The sum of the squared terms centred on x(i) for i in [first, last) (0-based), reaching into
// the reflection where they must.
long double reflected_sum(std::span<const double> x, std::size_t m, long long first,
                          long long last) {
    const auto end = static_cast<long long>(x.size()) - 1;
    // The series reflected about its first and its last sample.
    const auto extended = [&](long long k) -> long double {
        if (k < 0) return 2.0L * x[0] - x[static_cast<std::size_t>(-k)];
        if (k > end)
            return 2.0L * x[static_cast<std::size_t>(end)] -
                   x[static_cast<std::size_t>(2 * end - k)];
        return x[static_cast<std::size_t>(k)];
    };
    const auto step = static_cast<long long>(m);
    long double sum = 0;
    for (long long i = first; i < last; ++i) {
        const long double d = extended(i - step) - 2 * extended(i) + extended(i + step);
        sum += d * d;
    }
    return sum;
}

Estimate from_sum(long double sum, std::size_t n, double tau0_s, std::size_t m) {
    const long double tau = static_cast<long double>(m) * tau0_s;
    const auto terms = static_cast<long long>(n - 2);
    const long double totvar = sum / (2 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(totvar)), terms};
}

bool defined(std::size_t n, std::size_t m) {
    return n >= 3 && m >= 1 && m <= n - 1;
}

}  // namespace

Estimate total_deviation(std::span<const double> x, double tau0_s, std::size_t m) {
    if (!defined(x.size(), m)) return {std::numeric_limits<double>::quiet_NaN(), 0};
    return from_sum(reflected_sum(x, m, 1, static_cast<long long>(x.size()) - 1), x.size(), tau0_s,
                    m);
}

Estimate total_deviation(std::span<const double> x, double tau0_s, std::size_t m,
                         const Estimate& allan) {
    const std::size_t n = x.size();
    if (!defined(n, m)) return {std::numeric_limits<double>::quiet_NaN(), 0};
    if (allan.terms <= 0) return total_deviation(x, tau0_s, m);
    // The Allan terms are those centred on x(m) ... x(n - m - 1); the rest reach outside.
    const long double tau = static_cast<long double>(m) * tau0_s;
    const long double inside = static_cast<long double>(allan.value) * allan.value * 2 * tau * tau *
                               static_cast<long double>(allan.terms);
    const auto step = static_cast<long long>(m), last = static_cast<long long>(n) - 1;
    const long double outside =
        reflected_sum(x, m, 1, step) + reflected_sum(x, m, last - step + 1, last);
    return from_sum(inside + outside, n, tau0_s, m);
}

double total_deviation_dof(Noise noise, std::size_t n, std::size_t m, double allan_dof) {
    if (m == 0 || n < 2) return std::numeric_limits<double>::quiet_NaN();
    // At m = 1 the total variance's terms are the Allan variance's alone (none reaches the
    // reflection), so they are one estimate with one spread; the b T / tau - c forms are fits
    // for longer tau and give white FM more than twice the freedom it has there.
    if (m == 1) return allan_dof;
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
