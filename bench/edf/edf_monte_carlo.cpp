// The degrees of freedom of the overlapping Allan, modified Allan and overlapping Hadamard
// variances measured by simulation, beside the ones rivo-stats computes: for each power-law
// noise and m = 64 ... 4096, TRIALS series of N phase samples, each estimator's variance V at
// each m, and edf = 2 E[V]^2 / Var[V] from their sample mean and variance (its standard error
// is about sqrt(2 / TRIALS) of it). White PM also gets SP 1065's closed form
// (N+1)(N-2m) / (2(N-m)).
//
// The noises: white phase, its running sum (white FM) and the sum of that (random walk FM);
// flicker PM and flicker FM from white noise through the fractional-difference filter
// h_0 = 1, h_k = h_(k-1) (k - 1/2) / k (N. J. Kasdin and T. Walter, "Discrete simulation of
// power law noise", 1992), applied by FFT with zero padding, flicker FM summed once more.
//
// Usage: edf_monte_carlo [N [TRIALS]]   (default N = 16384, TRIALS = 2000)
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "analysis/confidence.hpp"

namespace {

using rivo::analysis::Estimator;
using rivo::analysis::Noise;
using Complex = std::complex<double>;

void fft(std::vector<Complex>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
        const Complex unit(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= unit;
            }
        }
    }
    if (inverse)
        for (Complex& v : a) v /= static_cast<double>(n);
}

// The flicker filter's transform, zero-padded to a power of two at least twice the series.
std::vector<Complex> flicker_filter(std::size_t n) {
    std::vector<Complex> h(std::bit_ceil(2 * n), 0.0);
    double value = 1;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) value *= (static_cast<double>(k) - 0.5) / static_cast<double>(k);
        h[k] = value;
    }
    fft(h, false);
    return h;
}

void series(Noise noise, std::size_t n, std::mt19937_64& random, const std::vector<Complex>& filter,
            std::vector<double>& x) {
    std::normal_distribution<double> normal;
    x.resize(n);
    if (noise == Noise::flicker_pm || noise == Noise::flicker_fm) {
        std::vector<Complex> a(filter.size(), 0.0);
        for (std::size_t i = 0; i < n; ++i) a[i] = normal(random);
        fft(a, false);
        for (std::size_t i = 0; i < a.size(); ++i) a[i] *= filter[i];
        fft(a, true);
        for (std::size_t i = 0; i < n; ++i) x[i] = a[i].real();
    } else {
        for (double& v : x) v = normal(random);
    }
    const int sums = noise == Noise::white_fm || noise == Noise::flicker_fm ? 1
                     : noise == Noise::random_walk_fm                       ? 2
                                                                            : 0;
    for (int s = 0; s < sums; ++s)
        for (std::size_t i = 1; i < n; ++i) x[i] += x[i - 1];
}

// The estimator's variance up to its constant factor (which edf does not see).
double variance(Estimator estimator, const std::vector<double>& x, const std::vector<double>& sums,
                std::size_t m) {
    const std::size_t n = x.size();
    double total = 0;
    std::size_t terms = 0;
    if (estimator == Estimator::overlapping_allan) {
        for (std::size_t i = 0; i + 2 * m < n; ++i, ++terms) {
            const double d = x[i + 2 * m] - 2 * x[i + m] + x[i];
            total += d * d;
        }
    } else if (estimator == Estimator::overlapping_hadamard) {
        for (std::size_t i = 0; i + 3 * m < n; ++i, ++terms) {
            const double d = x[i + 3 * m] - 3 * x[i + 2 * m] + 3 * x[i + m] - x[i];
            total += d * d;
        }
    } else {
        for (std::size_t j = 0; j + 3 * m <= n; ++j, ++terms) {
            const double d = sums[j + 3 * m] - 3 * sums[j + 2 * m] + 3 * sums[j + m] - sums[j];
            total += d * d;
        }
    }
    return total / static_cast<double>(terms);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16384;
    const std::size_t trials = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    const Noise noises[] = {Noise::white_pm, Noise::flicker_pm, Noise::white_fm, Noise::flicker_fm,
                            Noise::random_walk_fm};
    const Estimator estimators[] = {Estimator::overlapping_allan, Estimator::modified_allan,
                                    Estimator::overlapping_hadamard};
    const char* estimator_names[] = {"ADEV", "MDEV", "HDEV"};
    std::vector<std::size_t> factors;
    for (std::size_t m = 64; m <= 4096 && 3 * m + 1 <= n; m *= 2) factors.push_back(m);
    const std::vector<Complex> filter = flicker_filter(n);
    std::printf("N = %zu, %zu trials; edf measured (standard error about %.1f %%) and computed\n",
                n, trials, 100 * std::sqrt(2.0 / static_cast<double>(trials)));
    std::printf("%-15s %-5s %6s %11s %11s %7s %11s\n", "noise", "est", "m", "monte carlo", "rivo",
                "ratio", "SP 1065 WPM");
    for (const Noise noise : noises) {
        // [estimator][factor]: sum and sum of squares of V over the trials, one set per thread
        const std::size_t cells = 3 * factors.size();
        const unsigned threads = 4;
        std::vector<std::vector<double>> sum(threads, std::vector<double>(cells)),
            square(threads, std::vector<double>(cells));
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                std::mt19937_64 random(1000 * static_cast<unsigned>(static_cast<int>(noise) + 3) +
                                       t);
                std::vector<double> x, sums;
                for (std::size_t trial = t; trial < trials; trial += threads) {
                    series(noise, n, random, filter, x);
                    sums.assign(n + 1, 0.0);
                    for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + x[i];
                    for (std::size_t e = 0; e < 3; ++e) {
                        for (std::size_t f = 0; f < factors.size(); ++f) {
                            const double v = variance(estimators[e], x, sums, factors[f]);
                            sum[t][e * factors.size() + f] += v;
                            square[t][e * factors.size() + f] += v * v;
                        }
                    }
                }
            });
        }
        for (std::thread& w : workers) w.join();
        for (std::size_t e = 0; e < 3; ++e) {
            for (std::size_t f = 0; f < factors.size(); ++f) {
                double s = 0, q = 0;
                for (unsigned t = 0; t < threads; ++t) {
                    s += sum[t][e * factors.size() + f];
                    q += square[t][e * factors.size() + f];
                }
                const double k = static_cast<double>(trials);
                const double mean = s / k, var = (q - k * mean * mean) / (k - 1);
                const double measured = 2 * mean * mean / var;
                const std::size_t m = factors[f];
                const double computed = rivo::analysis::equivalent_dof(estimators[e], noise, n, m);
                const double nn = static_cast<double>(n), mm = static_cast<double>(m);
                const bool closed_form =
                    noise == Noise::white_pm && estimators[e] == Estimator::overlapping_allan;
                std::printf("%-15s %-5s %6zu %11.2f %11.2f %7.3f",
                            rivo::analysis::noise_name(noise), estimator_names[e], m, measured,
                            computed, computed / measured);
                if (closed_form) std::printf(" %11.1f", (nn + 1) * (nn - 2 * mm) / (2 * (nn - mm)));
                std::printf("\n");
            }
        }
    }
    return 0;
}
