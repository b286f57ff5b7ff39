/*
 * Turns a trace of timed values into a finished line plot on a PlotCanvas. One pass over the
 * points finds the ranges, which are widened where flat and then fixed into two mappings to page
 * pixels that all later drawing shares. Layers go down from back to front: holdover shading, grid
 * and labels, frame, then the trace. Points with a time or value that is not finite are left out
 * of both the ranges and the lines.
 */
#include "programs/stats/phase_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "programs/stats/plot_canvas.hpp"
#include "base/utc_time.hpp"

namespace rivo::stats {

namespace {

constexpr int kWidth = 960, kHeight = 520;
// The margins leave a plot area of 960 - 96 - 30 = 834 by 520 - 64 - 70 = 386 pixels.
constexpr double kLeft = 96, kRight = 30, kTop = 64, kBottom = 70;
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;
const Rgb kInk = rgb_of(0x222222), kGrid = rgb_of(0xdddddd), kFaint = rgb_of(0x666666);
const Rgb kTrace = rgb_of(0x1f5fbf), kHoldover = rgb_of(0xf5a623, 0.25);

// Steps of 1, 2 or 5 times a power of ten, about `count` of them across the range.
double nice_step(double range, int count) {
    // The range must be above zero, as its logarithm is taken. Rounding up keeps the steps to
    // `count` or fewer: 35 over 6 gives raw 5.83 and power 1, and as 5 falls short the step is 10.
    const double raw = range / count;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (const double k : {1.0, 2.0, 5.0}) {
        if (k * power >= raw) return k * power;
    }
    return 10 * power;
}

// Steps of time a clock shows, about `count` of them across the range.
double time_step(double range_s, int count) {
    // Ascending, so the first step that fits is the finest: six hours with a count of 8 passes
    // over 1800 (12 steps) and takes 3600 (6 steps).
    static const double kSteps[] = {1,     2,     5,      10,     15,      30,     60,    120,
                                    300,   600,   900,    1800,   3600,    7200,   10800, 21600,
                                    43200, 86400, 172800, 604800, 1209600, 2592000};
    for (const double step : kSteps) {
        if (range_s / step <= count) return step;
    }
    return nice_step(range_s, count);
}

std::string time_label(double t_s, double step_s, double range_s) {
    const std::string iso = utc_iso8601(t_s);  // YYYY-MM-DDTHH:MM:SS.mmmZ
    // Past two days the hour alone would be ambiguous, so month and day go in front, as in "07-14
    // 06:00". Seconds appear only when ticks are less than a minute apart.
    if (range_s > 2 * 86400) return iso.substr(5, 5) + " " + iso.substr(11, 5);
    if (step_s < 60) return iso.substr(11, 8);
    return iso.substr(11, 5);
}

// The factor is applied to label text only; the geometry stays in the trace's own values.
struct Scale {
    double factor = 1;
    const char* unit = "";
};

// The unit a time is best read in, from the largest magnitude shown.
Scale time_scale(double largest_s) {
    if (largest_s >= 1) return {1, "s"};
    if (largest_s >= 1e-3) return {1e3, "ms"};
    if (largest_s >= 1e-6) return {1e6, "µs"};
    if (largest_s >= 1e-9) return {1e9, "ns"};
    return {1e12, "ps"};
}

}  // namespace

std::string draw_phase_plot(const PhaseTrace& trace, const std::string& path) {
    PlotCanvas canvas(path, kWidth, kHeight);
    canvas.text(kLeft, 26, trace.title, Anchor::left, 17, kInk);
    // The limits start inverted, so the first finite point sets all four, and a trace without one
    // leaves low above high, which the test below catches.
    double t_low = std::numeric_limits<double>::infinity(), t_high = -t_low;
    double v_low = t_low, v_high = -t_low;
    for (const auto& piece : trace.pieces) {
        for (const PhaseTrace::Point& p : piece) {
            if (!std::isfinite(p.t_s) || !std::isfinite(p.value)) continue;
            t_low = std::min(t_low, p.t_s);
            t_high = std::max(t_high, p.t_s);
            v_low = std::min(v_low, p.value);
            v_high = std::max(v_high, p.value);
        }
    }
    if (!(t_low <= t_high)) {
        canvas.stroke_colour(kInk);
        canvas.stroke_rectangle(kLeft, kTop, kPlotW, kPlotH);
        canvas.text(kLeft + kPlotW / 2, kTop + kPlotH / 2, "nothing to plot", Anchor::centre, 14,
                    kFaint);
        return canvas.finish();
    }
    // A single instant or a flat value would make the mappings divide by zero. A constant 5e-9 is
    // widened to 4.5e-9 ... 5.5e-9, a constant 0 to 1e-9 either side.
    if (t_high == t_low) t_high = t_low + 1;
    if (v_high == v_low) {
        const double pad = v_low == 0 ? 1e-9 : std::fabs(v_low) * 0.1;
        v_low -= pad;
        v_high += pad;
    }
    // Chosen before the 5 % margin is added, so the margin cannot tip the unit: a trace from 0 to
    // 980 ns stays in ns though its axis ends at 1029.
    const Scale scale =
        trace.in_seconds ? time_scale(std::max(std::fabs(v_low), std::fabs(v_high))) : Scale{1, ""};
    const double pad = (v_high - v_low) * 0.05;
    v_low -= pad;
    v_high += pad;
    const auto px = [&](double t) { return kLeft + (t - t_low) / (t_high - t_low) * kPlotW; };
    // Page y grows downward, so v_high lands on 64 and v_low on 450.
    const auto py = [&](double v) { return kTop + (v_high - v) / (v_high - v_low) * kPlotH; };

    // Holdover behind everything.
    canvas.clip(kLeft, kTop, kPlotW, kPlotH);
    for (const auto& [start, end] : trace.holdovers) {
        // Stretches are cut to the plot, and one wholly outside it ends with x1 <= x0. A short one
        // still gets a pixel: over 30 days a pixel is about 3108 s, so ten minutes would otherwise
        // be 0.19 wide.
        const double x0 = std::max(kLeft, px(start)), x1 = std::min(kLeft + kPlotW, px(end));
        if (x1 > x0) canvas.fill_rectangle(x0, kTop, std::max(1.0, x1 - x0), kPlotH, kHoldover);
    }
    canvas.unclip();

    // The grid and its labels.
    const double range = t_high - t_low;
    const double t_step = trace.utc ? time_step(range, 8) : nice_step(range, 8);
    // Ticks are multiples of the step, not offsets from the first point, so UTC labels fall on
    // round times.
    for (double t = std::ceil(t_low / t_step) * t_step; t <= t_high; t += t_step) {
        canvas.stroke_colour(kGrid);
        canvas.line(px(t), kTop, px(t), kTop + kPlotH);
        char plain[32];
        std::snprintf(plain, sizeof plain, "%g", t);
        canvas.text(px(t), kTop + kPlotH + 18, trace.utc ? time_label(t, t_step, range) : plain,
                    Anchor::centre, 12, kInk);
    }
    const double v_step = nice_step(v_high - v_low, 6);
    for (double v = std::ceil(v_low / v_step) * v_step; v <= v_high; v += v_step) {
        canvas.stroke_colour(kGrid);
        canvas.line(kLeft, py(v), kLeft + kPlotW, py(v));
        char label[32];
        // Repeated adding can leave a tiny remainder where zero should be; anything under a
        // millionth of a step is labelled 0.
        std::snprintf(label, sizeof label, "%.4g",
                      std::fabs(v) < v_step * 1e-6 ? 0.0 : v * scale.factor);
        canvas.text(kLeft - 8, py(v) + 4, label, Anchor::right, 12, kInk);
    }
    canvas.stroke_colour(kInk);
    canvas.stroke_rectangle(kLeft, kTop, kPlotW, kPlotH);
    const std::string x_label = trace.utc
                                    ? "time (UTC), from " + utc_iso8601(t_low).substr(0, 19) + "Z"
                                    : "time since the first reading (s)";
    canvas.text(kLeft + kPlotW / 2, kHeight - 22, x_label, Anchor::centre, 14, kInk);
    const std::string y_label =
        trace.quantity + (*scale.unit ? std::string(" (") + scale.unit + ")" : std::string());
    canvas.text(28, kTop + kPlotH / 2, y_label, Anchor::centre, 14, kInk, true);
    if (!trace.holdovers.empty()) {
        canvas.fill_rectangle(kWidth - kRight - 120, 16, 14, 14, kHoldover);
        canvas.text(kWidth - kRight - 100, 28, "holdover", Anchor::left, 13, kInk);
    }

    // The pieces: every point while there are few per pixel column, else each column's
    // lowest and highest, so a month draws as its envelope at the cost of a few thousand.
    canvas.clip(kLeft, kTop, kPlotW, kPlotH);
    // Set after clip(), because unclip() brings back the earlier stroke settings.
    canvas.stroke_colour(kTrace, 1.2);
    for (const auto& piece : trace.pieces) {
        bool started = false;
        const auto to = [&](double x, double y) {
            if (started) {
                canvas.extend_path(x, y);
            } else {
                canvas.begin_path(x, y);
                started = true;
            }
        };
        // The smallest long long means no column yet. Real columns are clamped to -1 ... 961,
        // which keeps them apart from it and the cast in range.
        long long column = std::numeric_limits<long long>::min();
        double low = 0, high = 0;
        // Values 3, 7 and 5 in column 300 become two points at x = 300.5, at 7 and then at 3,
        // which draws a vertical bar; a lone value gives one point.
        const auto flush = [&] {
            if (column == std::numeric_limits<long long>::min()) return;
            to(static_cast<double>(column) + 0.5, py(high));
            if (low != high) to(static_cast<double>(column) + 0.5, py(low));
        };
        for (const PhaseTrace::Point& p : piece) {
            if (!std::isfinite(p.t_s) || !std::isfinite(p.value)) continue;
            const double x = px(p.t_s);
            const auto here = static_cast<long long>(std::floor(std::clamp(x, -1.0, kWidth + 1.0)));
            if (here != column) {
                flush();
                column = here;
                low = high = p.value;
            } else {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }
        // The last column is still held when the points run out.
        flush();
        if (started) canvas.end_path();
        // A path of one point strokes nothing, so a lone reading is shown as a dot.
        if (piece.size() == 1 && std::isfinite(piece[0].value))
            canvas.fill_circle(px(piece[0].t_s), py(piece[0].value), 1.5, kTrace);
    }
    canvas.unclip();
    return canvas.finish();
}

}  // namespace rivo::stats
