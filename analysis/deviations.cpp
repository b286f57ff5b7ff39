#include "analysis/deviations.hpp"

#include <cmath>
#include <limits>

namespace rivo::analysis {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

Estimate PhaseSeries::adev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (m == 0 || n < 2 * m + 1) return {kNaN, 0};
    long double sum = 0;
    const std::size_t terms = n - 2 * m;
    for (std::size_t i = 0; i < terms; ++i) {
        const long double d = x_[i + 2 * m] - 2.0L * x_[i + m] + x_[i];
        sum += d * d;
    }
    const long double tau = static_cast<long double>(m) * tau0_s_;
    const long double avar = sum / (2 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(avar)), static_cast<long long>(terms)};
}

Estimate PhaseSeries::mdev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (m == 0 || n < 3 * m) return {kNaN, 0};
    const std::size_t terms = n - 3 * m + 1;
    // d(j), the sum over i = j .. j+m-1 of the second difference, slides along: one step
    // adds the third difference x[j+3m] - 3x[j+2m] + 3x[j+m] - x[j], a few scalars for any m.
    long double d = 0;
    for (std::size_t i = 0; i < m; ++i) d += x_[i + 2 * m] - 2.0L * x_[i + m] + x_[i];
    long double sum = d * d;
    for (std::size_t j = 0; j + 1 < terms; ++j) {
        d += x_[j + 3 * m] - 3.0L * x_[j + 2 * m] + 3.0L * x_[j + m] - x_[j];
        sum += d * d;
    }
    const long double mm = static_cast<long double>(m);
    const long double tau = mm * tau0_s_;
    const long double mvar = sum / (2 * mm * mm * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(mvar)), static_cast<long long>(terms)};
}

Estimate PhaseSeries::tdev(std::size_t m) const {
    Estimate e = mdev(m);
    if (e.terms > 0) e.value *= static_cast<double>(m) * tau0_s_ / std::sqrt(3.0);
    return e;
}

Estimate PhaseSeries::hdev(std::size_t m) const {
    const std::size_t n = x_.size();
    if (m == 0 || n < 3 * m + 1) return {kNaN, 0};
    const std::size_t terms = n - 3 * m;
    long double sum = 0;
    for (std::size_t i = 0; i < terms; ++i) {
        const long double d = x_[i + 3 * m] - 3.0L * x_[i + 2 * m] + 3.0L * x_[i + m] - x_[i];
        sum += d * d;
    }
    const long double tau = static_cast<long double>(m) * tau0_s_;
    const long double hvar = sum / (6 * tau * tau * static_cast<long double>(terms));
    return {static_cast<double>(std::sqrt(hvar)), static_cast<long long>(terms)};
}

}  // namespace rivo::analysis
