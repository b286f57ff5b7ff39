#include "analysis/deviations.hpp"

#include <cmath>
#include <limits>

#include "analysis/differences.hpp"
#include "analysis/time_interval_error.hpp"

namespace rivo::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each deviation from its sum of squares, n the series' length.
Estimate allan_of(long double sum, std::size_t n, std::size_t m, double tau0_s) {
    const std::size_t terms = n - 2 * m;
    const long double tau = static_cast<long double>(m) * tau0_s;
    const long double avar = sum / (2 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(avar)), static_cast<long long>(terms)};
}

Estimate modified_of(long double sum, std::size_t n, std::size_t m, double tau0_s) {
    const std::size_t terms = n - 3 * m + 1;
    const long double mm = static_cast<long double>(m);
    const long double tau = mm * tau0_s;
    const long double mvar = sum / (2 * mm * mm * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(mvar)), static_cast<long long>(terms)};
}

Estimate hadamard_of(long double sum, std::size_t n, std::size_t m, double tau0_s) {
    const std::size_t terms = n - 3 * m;
    const long double tau = static_cast<long double>(m) * tau0_s;
    const long double hvar = sum / (6 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(hvar)), static_cast<long long>(terms)};
}

bool allan_defined(std::size_t n, std::size_t m) {
    return m > 0 && n >= 2 * m + 1;
}
bool modified_defined(std::size_t n, std::size_t m) {
    return m > 0 && n >= 3 * m;
}
bool hadamard_defined(std::size_t n, std::size_t m) {
    return m > 0 && n >= 3 * m + 1;
}

// d(0) of the modified deviation: the sum over i = 0 .. m-1 of the second difference. Then
// d(j) slides along: one step adds the third difference at j, a few scalars for any m.
long double first_modified_term(std::span<const double> x, std::size_t m) {
    long double d = 0;
    for (std::size_t i = 0; i < m; ++i) d += second_difference(x, i, m);
    return d;
}

}  // namespace

Estimate PhaseSeries::adev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (!allan_defined(n, m)) return {kNaN, 0};
    long double sum = 0;
    for (std::size_t i = 0; i < n - 2 * m; ++i) {
        const long double d = second_difference(x_, i, m);
        sum += d * d;
    }
    return allan_of(sum, n, m, tau0_s_);
}

Estimate PhaseSeries::mdev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (!modified_defined(n, m)) return {kNaN, 0};
    long double d = first_modified_term(x_, m);
    long double sum = d * d;
    for (std::size_t j = 0; j < n - 3 * m; ++j) {
        d += third_difference(x_, j, m);
        sum += d * d;
    }
    return modified_of(sum, n, m, tau0_s_);
}

Estimate PhaseSeries::tdev(std::size_t m) const {
    Estimate e = mdev(m);
    if (e.terms > 0) e.value *= static_cast<double>(m) * tau0_s_ / std::sqrt(3.0);
    return e;
}

Estimate PhaseSeries::hdev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (!hadamard_defined(n, m)) return {kNaN, 0};
    long double sum = 0;
    for (std::size_t i = 0; i < n - 3 * m; ++i) {
        const long double d = third_difference(x_, i, m);
        sum += d * d;
    }
    return hadamard_of(sum, n, m, tau0_s_);
}

PhaseFigures PhaseSeries::figures(std::size_t m) const {
    const std::size_t n = x_.size();
    if (!hadamard_defined(n, m)) {
        return {adev(m), mdev(m), hdev(m), time_interval_error_rms(x_, m)};
    }
    // The four sums side by side, each in its own order as alone: the processor overlaps
    // their additions, which alone wait on one another.
    long double allan = 0, modified_d = first_modified_term(x_, m), hadamard = 0, tie = 0;
    long double modified = modified_d * modified_d;
    std::size_t i = 0;
    for (; i < n - 3 * m; ++i) {
        const long double second = second_difference(x_, i, m);
        const long double third = third_difference(x_, i, m);
        const long double first = first_difference(x_, i, m);
        allan += second * second;
        hadamard += third * third;
        modified_d += third;
        modified += modified_d * modified_d;
        tie += first * first;
    }
    for (std::size_t k = i; k < n - 2 * m; ++k) {
        const long double second = second_difference(x_, k, m);
        allan += second * second;
    }
    for (std::size_t k = i; k < n - m; ++k) {
        const long double first = first_difference(x_, k, m);
        tie += first * first;
    }
    return {allan_of(allan, n, m, tau0_s_), modified_of(modified, n, m, tau0_s_),
            hadamard_of(hadamard, n, m, tau0_s_), tie_rms_of(tie, n - m)};
}

}  // namespace rivo::analysis
