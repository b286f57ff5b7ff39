#include "analysis/confidence.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace rivo::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One standard deviation either side of a normal distribution's mean.
constexpr double kBelow68 = 0.15865525393145707;
constexpr double kAbove68 = 0.8413447460685429;
// Two and a half per cent in each tail.
constexpr double kBelow95 = 0.025;
constexpr double kAbove95 = 0.975;

// The lag-1 autocorrelation of z(0) ... z(size - 1), each made by z(i) when asked: a series
// of a year's reports is not copied to be looked at.
template <typename Sample>
double lag1_autocorrelation(std::size_t size, const Sample& z) {
    double mean = 0;
    for (std::size_t i = 0; i < size; ++i) mean += z(i);
    mean /= static_cast<double>(size);
    double lagged = 0, square = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const double d = z(i) - mean;
        square += d * d;
        if (i + 1 < size) lagged += d * (z(i + 1) - mean);
    }
    return square > 0 ? lagged / square : kNaN;
}

// The generalized autocovariance at lag t of a power law |t|^p (p = 1 and 3 plain, 2 with a
// logarithm), signed so that each is conditionally positive definite. Only its shape matters:
// every factor cancels in the degrees of freedom.
double power_law_covariance(double t, int power) {
    const double a = std::fabs(t);
    if (a == 0) return 0;
    switch (power) {
        case 1:
            return -a;
        case 2:
            return a * a * std::log(a);
        default:
            return a * a * a;
    }
}

// The generalized autocovariance of the phase samples 0 ... last samples apart. The frequency
// noises have a continuous phase, sampled at points: the power law of the phase itself,
// |k|^(1 - alpha). White PM is one independent value per sample. Flicker PM is the discrete
// fractional noise that simulations of it make (white noise through the filter
// h_k = h_(k-1) (k - 1/2) / k): its increments have the covariance 1 / (1 - 4 k^2), and the
// phase's follows from Var(x_k - x_0) = -2 G(k). Lags are counted in samples, not in tau: a
// change of unit scales a power law and adds a polynomial of degree below four, and the
// estimators' differences take the one out of the degrees of freedom and annihilate the other.
std::vector<long double> phase_covariances(long long last, int alpha) {
    std::vector<long double> g(static_cast<std::size_t>(last + 1), 0.0L);
    if (alpha == static_cast<int>(Noise::white_pm)) {
        g[0] = 1;
    } else if (alpha == static_cast<int>(Noise::flicker_pm)) {
        long double spread = 0, increment_sum = 0;  // Var(x_k - x_0); sum of gamma(1..k)
        for (long long k = 1; k <= last; ++k) {
            spread += 1 + 2 * increment_sum;  // gamma(0) = 1
            const auto kk = static_cast<long double>(k);
            increment_sum += 1 / (1 - 4 * kk * kk);
            g[static_cast<std::size_t>(k)] = -spread / 2;
        }
    } else {
        for (long long k = 0; k <= last; ++k)
            g[static_cast<std::size_t>(k)] =
                power_law_covariance(static_cast<double>(k), 1 - alpha);
    }
    return g;
}

// The harmonic number H_n for n >= 64, by its asymptotic series: the terms left out are below
// 1e-20 there.
long double harmonic_number(long double n) {
    constexpr long double kEulerGamma = 0.577215664901532860606512090082402431L;
    const long double inverse = 1 / n, square = inverse * inverse;
    return std::log(n) + kEulerGamma + inverse / 2 -
           square * (1.0L / 12 -
                     square * (1.0L / 120 -
                               square * (1.0L / 252 - square * (1.0L / 240 - square / 132))));
}

// phase_covariances' flicker PM at one lag, in closed form, for the lags no table is kept of:
// the increments' covariances 1 / (1 - 4 i^2) telescope, so Var(x_k - x_0) is the sum of
// 1 / (2j - 1) for j = 1 ... k, that is H(2k) - H(k) / 2.
long double flicker_pm_covariance(long long lag) {
    const long long k = std::llabs(lag);
    if (k < 64) {
        long double spread = 0;
        for (long long j = 1; j <= k; ++j) spread += 1.0L / static_cast<long double>(2 * j - 1);
        return -spread / 2;
    }
    const auto kk = static_cast<long double>(k);
    return -(harmonic_number(2 * kk) - harmonic_number(kk) / 2) / 2;
}

// A term's taps of flicker PM's covariance (lags lag + a m, a = -d ... d), for the lags 0, 1,
// 2 ... in turn: each tap steps one lag along with the term, and the closed form's sum steps
// with it by one of its own terms, renewed from the closed form now and then so that rounding
// cannot gather. A log per tap and lag would take seconds at a year's longest tau.
class FlickerPmTaps {
  public:
    FlickerPmTaps(int d, long long step)
        : d_(d), step_(step), taps_(static_cast<std::size_t>(2 * d + 1)), values_(taps_.size()) {
        renew();
    }
    // The covariance at the next lag's taps, tap a at index a + d.
    const std::vector<long double>& next() {
        if (lag_ > 0) {
            if (lag_ % kRenewEvery == 0) {
                renew();
            } else {
                for (Tap& t : taps_) t.step_on();
            }
        }
        for (std::size_t i = 0; i < taps_.size(); ++i) values_[i] = taps_[i].value;
        ++lag_;
        return values_;
    }

  private:
    struct Tap {
        long long at = 0;
        long double value = 0;  // flicker_pm_covariance(at)
        // From at to at + 1: the sum of 1 / (2j - 1) gains or loses one term.
        void step_on() {
            if (at >= 0) {
                value -= 1 / (2 * (2 * static_cast<long double>(at) + 1));
            } else {
                value += 1 / (2 * (2 * static_cast<long double>(-at) - 1));
            }
            ++at;
        }
    };
    static constexpr long long kRenewEvery = 4096;
    void renew() {
        for (int a = -d_; a <= d_; ++a) {
            Tap& t = taps_[static_cast<std::size_t>(a + d_)];
            t.at = lag_ + a * step_;
            t.value = flicker_pm_covariance(t.at);
        }
    }
    int d_;
    long long step_;
    long long lag_ = 0;
    std::vector<Tap> taps_;
    std::vector<long double> values_;
};

// The autocorrelation of an estimator's difference (1, -2, 1 or -1, 3, -3, 1), from lag -d to
// d: a term's covariance at lag j is sum_a w[a] G(j + a m).
std::vector<double> difference_autocorrelation(int d) {
    const std::vector<double> difference =
        d == 3 ? std::vector<double>{-1, 3, -3, 1} : std::vector<double>{1, -2, 1};
    std::vector<double> w(static_cast<std::size_t>(2 * d + 1), 0.0);
    for (int a = 0; a <= d; ++a) {
        for (int b = 0; b <= d; ++b)
            w[static_cast<std::size_t>(a - b + d)] +=
                difference[static_cast<std::size_t>(a)] * difference[static_cast<std::size_t>(b)];
    }
    return w;
}

// The regularized lower incomplete gamma function P(a, x).
double lower_gamma_regularized(double a, double x) {
    if (x <= 0) return 0;
    const double log_front = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1) {
        double term = 1 / a, sum = term;
        for (int n = 1; n < 100000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
        }
        return std::exp(log_front) * sum;
    }
    // The complement from its continued fraction (modified Lentz).
    constexpr double kTiny = 1e-300;
    double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
    for (int i = 1; i < 100000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return 1 - std::exp(log_front) * h;
}

constexpr double kWilsonHilfertyFrom = 1000;

// The standard normal quantile, by bisection on the error function (seldom used: the
// 68 % interval's two points are known).
double normal_quantile(double p) {
    double low = -40, high = 40;
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        if (0.5 * std::erfc(-middle / std::sqrt(2.0)) < p) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

}  // namespace

const char* noise_name(Noise noise) {
    switch (noise) {
        case Noise::white_pm:
            return "white PM";
        case Noise::flicker_pm:
            return "flicker PM";
        case Noise::white_fm:
            return "white FM";
        case Noise::flicker_fm:
            return "flicker FM";
        case Noise::random_walk_fm:
            return "random walk FM";
    }
    return "?";
}

const char* noise_code(Noise noise) {
    switch (noise) {
        case Noise::white_pm:
            return "WPM";
        case Noise::flicker_pm:
            return "FPM";
        case Noise::white_fm:
            return "WFM";
        case Noise::flicker_fm:
            return "FFM";
        case Noise::random_walk_fm:
            return "RWFM";
    }
    return "?";
}

std::optional<Noise> identify_noise(std::span<const double> x, std::size_t m) {
    if (m == 0) return {};
    // Every m-th sample, differenced d times (as the doubles a stored difference would be).
    const std::size_t points = (x.size() + m - 1) / m;
    const auto sample = [&](std::size_t i) { return x[i * m]; };
    const auto first = [&](std::size_t i) { return sample(i + 1) - sample(i); };
    const auto second = [&](std::size_t i) { return first(i + 1) - first(i); };
    if (points < kFewestNoisePoints) return {};
    constexpr int kMostDifferences = 2;
    for (int d = 0;; ++d) {
        const std::size_t size = points - static_cast<std::size_t>(d);
        if (size < 2) return {};
        const double r1 = d == 0   ? lag1_autocorrelation(size, sample)
                          : d == 1 ? lag1_autocorrelation(size, first)
                                   : lag1_autocorrelation(size, second);
        if (!std::isfinite(r1)) return {};
        const double delta = r1 / (1 + r1);
        if (delta < 0.25 || d >= kMostDifferences) {
            const double alpha = std::round(2 - 2 * (delta + d));
            const double held = std::clamp(alpha, -2.0, 2.0);
            return static_cast<Noise>(static_cast<int>(held));
        }
    }
}

double equivalent_dof(Estimator estimator, Noise noise, std::size_t n, std::size_t m,
                      std::size_t largest_tabled_factor) {
    if (m == 0) return kNaN;
    const int d = estimator == Estimator::overlapping_hadamard ? 3 : 2;
    const bool modified = estimator == Estimator::modified_allan;
    // The samples one term spans at factor f.
    const auto span_at = [&](std::size_t f) {
        return static_cast<std::size_t>(d) * f + (modified ? f : 1);
    };
    const std::size_t length = span_at(m);
    if (n < length) return kNaN;
    const bool past_tables = m > largest_tabled_factor;
    // Flicker PM's Allan and Hadamard degrees of freedom grow with m at a given span in tau (the
    // logarithm does not scale away), so they are computed at m itself, lag by lag.
    const bool flicker_pm_by_lag = past_tables && noise == Noise::flicker_pm && !modified;
    if (past_tables && noise != Noise::white_pm && !flicker_pm_by_lag) {
        // As many terms per tau at the largest tabled factor (at least one term).
        const double per_tau = static_cast<double>(n - length + 1) / static_cast<double>(m);
        const double scaled = std::max(
            1.0, std::round(per_tau * static_cast<double>(largest_tabled_factor)));  // <= n
        const std::size_t f = largest_tabled_factor;
        return equivalent_dof(estimator, noise, static_cast<std::size_t>(scaled) + span_at(f) - 1,
                              f, f);
    }
    const double terms = static_cast<double>(n - length + 1);  // M
    const auto step = static_cast<long long>(m);
    // Beyond a term's own span the covariance of white PM, white FM and random walk FM terms
    // is nil (their differenced covariances are polynomials there); the flicker noises' dies
    // away within a few tau.
    const bool flicker = noise == Noise::flicker_pm || noise == Noise::flicker_fm;
    const double reach_lags = flicker ? static_cast<double>(4 * (d + 1)) * static_cast<double>(m)
                                      : static_cast<double>(length - 1);
    const auto last_lag = static_cast<long long>(std::min(terms - 1, reach_lags));
    const long long reach = d * step;  // of the difference's taps, either side
    const int alpha = static_cast<int>(noise);

    // G(k): the covariance of the samples the difference taps, k samples apart. For the
    // modified estimator they are sums of m consecutive samples, whose covariance is the
    // phase's weighted by the triangle m - |l|; running sums of the phase's covariance give
    // every lag at the cost of one, so that every m is computed exactly.
    // White PM has them in closed form: one at lag 0, or the triangle itself.
    const bool white_pm = noise == Noise::white_pm;
    const long long spread = modified ? step - 1 : 0;
    const long long low = -reach - spread, high = last_lag + reach + spread;
    std::vector<long double> taps;
    if (!white_pm && !flicker_pm_by_lag) {
        const std::vector<long double> g = phase_covariances(std::max(-low, high), alpha);
        taps.resize(static_cast<std::size_t>(high - low + 1));
        for (long long k = low; k <= high; ++k)
            taps[static_cast<std::size_t>(k - low)] = g[static_cast<std::size_t>(std::llabs(k))];
    }
    if (modified && !white_pm) {
        // Two boxes of m samples, one looking ahead and one back, make the triangle; each is
        // a difference of running sums (long double: the power laws grow as k^5).
        const auto box = static_cast<std::size_t>(step);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<long double> running(taps.size() + 1, 0.0L);
            for (std::size_t i = 0; i < taps.size(); ++i) running[i + 1] = running[i] + taps[i];
            std::vector<long double> boxed(taps.size() - box + 1);
            for (std::size_t i = 0; i < boxed.size(); ++i) boxed[i] = running[i + box] - running[i];
            taps = std::move(boxed);
        }
    }
    // taps[i] is now G(i - reach).
    const auto tap = [&](long long k) -> long double {
        if (white_pm) {
            const long long apart = std::llabs(k);
            if (modified) return apart < step ? static_cast<long double>(step - apart) : 0.0L;
            return apart == 0 ? 1.0L : 0.0L;
        }
        return taps[static_cast<std::size_t>(k + reach)];
    };
    const std::vector<double> w = difference_autocorrelation(d);
    std::optional<FlickerPmTaps> flicker_taps;
    if (flicker_pm_by_lag) flicker_taps.emplace(d, step);
    // Asked for lag 0, 1, 2 ... in turn.
    const auto term_covariance = [&](long long lag) {
        long double r = 0;
        if (flicker_taps) {
            const std::vector<long double>& g = flicker_taps->next();
            for (int a = -d; a <= d; ++a)
                r += w[static_cast<std::size_t>(a + d)] * g[static_cast<std::size_t>(a + d)];
            return static_cast<double>(r);
        }
        for (int a = -d; a <= d; ++a) r += w[static_cast<std::size_t>(a + d)] * tap(lag + a * step);
        return static_cast<double>(r);
    };
    const double r0 = term_covariance(0);
    double sum = r0 * r0;
    for (long long j = 1; j <= last_lag; ++j) {
        const double r = term_covariance(j);
        sum += 2 * (1 - static_cast<double>(j) / terms) * r * r;
    }
    return terms * r0 * r0 / sum;
}

double chi_squared_quantile(double p, double dof) {
    if (!(p > 0 && p < 1 && dof > 0)) return kNaN;
    if (dof > kWilsonHilfertyFrom) {
        // The cube root of chi2/dof is nearly normal; at this many degrees of freedom the
        // error is far below the interval's own meaning (and the series would be slow).
        const double z = p == kAbove68 ? 1.0 : p == kBelow68 ? -1.0 : normal_quantile(p);
        const double k = 2 / (9 * dof);
        const double root = 1 - k + z * std::sqrt(k);
        return dof * root * root * root;
    }
    const double a = dof / 2;
    // Bracket, then bisect on the distribution function.
    double low = 0, high = std::max(1.0, dof);
    while (lower_gamma_regularized(a, high / 2) < p) high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = (low + high) / 2;
        if (lower_gamma_regularized(a, middle / 2) < p) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

Interval confidence_68(double deviation, double dof) {
    if (!std::isfinite(deviation) || !(dof > 0)) return {kNaN, kNaN};
    return {deviation * std::sqrt(dof / chi_squared_quantile(kAbove68, dof)),
            deviation * std::sqrt(dof / chi_squared_quantile(kBelow68, dof))};
}

Interval confidence_95(double deviation, double dof) {
    if (!std::isfinite(deviation) || !(dof > 0)) return {kNaN, kNaN};
    return {deviation * std::sqrt(dof / chi_squared_quantile(kAbove95, dof)),
            deviation * std::sqrt(dof / chi_squared_quantile(kBelow95, dof))};
}

}  // namespace rivo::analysis
