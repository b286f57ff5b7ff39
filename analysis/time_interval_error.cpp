#include "analysis/time_interval_error.hpp"

#include <cmath>
#include <deque>
#include <limits>

namespace rivo::analysis {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double maximum_time_interval_error(std::span<const double> x, std::size_t m) {
    if (m < 1 || x.size() < m + 1) return kNaN;
    // The window's largest and smallest sample from two monotone queues of indices: each
    // sample enters and leaves each queue once, so every window costs one step.
    std::deque<std::size_t> highs, lows;
    double widest = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        while (!highs.empty() && x[highs.back()] <= x[i]) highs.pop_back();
        while (!lows.empty() && x[lows.back()] >= x[i]) lows.pop_back();
        highs.push_back(i);
        lows.push_back(i);
        if (i < m) continue;  // the first window ends at sample m
        const std::size_t first = i - m;
        while (highs.front() < first) highs.pop_front();
        while (lows.front() < first) lows.pop_front();
        widest = std::max(widest, x[highs.front()] - x[lows.front()]);
    }
    return widest;
}

double time_interval_error_rms(std::span<const double> x, std::size_t m) {
    if (m < 1 || x.size() < m + 1) return kNaN;
    long double sum = 0;
    const std::size_t terms = x.size() - m;
    for (std::size_t i = 0; i < terms; ++i) {
        const long double d = static_cast<long double>(x[i + m]) - x[i];
        sum += d * d;
    }
    return static_cast<double>(std::sqrt(sum / static_cast<long double>(terms)));
}

}  // namespace rivo::analysis
