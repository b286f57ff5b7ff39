#include "analysis/time_interval_error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "analysis/differences.hpp"

namespace rivo::analysis {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double maximum_time_interval_error(std::span<const double> x, std::size_t m) {
    if (m < 1 || x.size() < m + 1) return kNaN;
    // Each window of w = m + 1 samples spans at most two blocks of w: the largest and smallest
    // from its start to the end of its block (running back from each block's end) and from
    // the next block's start to the window's end (running on) give its own in two
    // comparisons, whatever m is. Only the block before's running-back figures are kept, so
    // the working memory is of one window, not of the series.
    const std::size_t n = x.size(), w = m + 1;
    const std::unique_ptr<double[]> back_high(new double[w]), back_low(new double[w]);
    // The running-back figures of the block from first, at back_*[i - first].
    const auto run_back = [&](std::size_t first) {
        const std::size_t last = std::min(first + w, n) - 1;
        double high = x[last], low = x[last];
        for (std::size_t i = last + 1; i-- > first;) {
            high = std::max(high, x[i]);
            low = std::min(low, x[i]);
            back_high[i - first] = high;
            back_low[i - first] = low;
        }
    };
    run_back(0);
    double widest = back_high[0] - back_low[0];  // the first window is the first block
    for (std::size_t first = w; first < n; first += w) {
        // The windows that end in this block, from first to last: each starts m samples
        // before its end, in the block before.
        const std::size_t last = std::min(first + w, n) - 1;
        double high = x[first], low = x[first];
        for (std::size_t end = first; end <= last; ++end) {
            high = std::max(high, x[end]);
            low = std::min(low, x[end]);
            const std::size_t start = end - m - (first - w);
            const double window_high = end == first + m ? high : std::max(back_high[start], high);
            const double window_low = end == first + m ? low : std::min(back_low[start], low);
            widest = std::max(widest, window_high - window_low);
        }
        if (last + 1 < n) run_back(first);
    }
    return widest;
}

double time_interval_error_rms(std::span<const double> x, std::size_t m) {
    if (m < 1 || x.size() < m + 1) return kNaN;
    long double sum = 0;
    const std::size_t terms = x.size() - m;
    for (std::size_t i = 0; i < terms; ++i) {
        const long double d = first_difference(x, i, m);
        sum += d * d;
    }
    return tie_rms_of(sum, terms);
}

double tie_rms_of(long double sum, std::size_t terms) {
    return static_cast<double>(std::sqrt(sum / static_cast<long double>(terms)));
}

}  // namespace rivo::analysis
