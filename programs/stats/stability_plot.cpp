/*
 * Draws deviations against tau on log-log axes, with interval bars, a legend and a noise mark
 * under each tau. The kSeries table drives the range search, the legend and the curves alike, so a
 * deviation added there appears in all three. Ranges are gathered first in decades, padded and
 * frozen into a LogAxes, through which the grid and the data are placed. Values that have no
 * logarithm are filtered out at each stage by the same test.
 */
#include "programs/stats/stability_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "programs/stats/plot_canvas.hpp"

namespace rivo::stats {

namespace {

constexpr int kWidth = 960, kHeight = 640;
// The wide right margin holds the legend; the bottom one stacks tick labels, noise marks, the axis
// title and the noise key. The plot area left is 674 by 472 pixels.
constexpr double kLeft = 96, kRight = 190, kTop = 64, kBottom = 104;
const Rgb kInk = rgb_of(0x222222), kGrid = rgb_of(0xdddddd), kFaint = rgb_of(0x666666);

// The member pointer selects one deviation from a row, so the same loop can serve each series.
struct Series {
    const char* name;
    analysis::DeviationValue analysis::DeviationRow::*value;
    Rgb colour;
    // On an axis of four decades, 168.5 pixels each, neighbours 0.012 apart stand about 2 pixels
    // from each other.
    double nudge;  // in decades of tau, so that the bars of one tau stand apart
};

// The colours the browser's stability page gives the same deviations.
const Series kSeries[] = {
    {"ADEV", &analysis::DeviationRow::adev, rgb_of(0x1f5fbf), -0.018},
    {"MDEV", &analysis::DeviationRow::mdev, rgb_of(0xe0531f), -0.006},
    {"HDEV", &analysis::DeviationRow::hdev, rgb_of(0x1e9e4a), 0.006},
    {"TOTDEV", &analysis::DeviationRow::totdev, rgb_of(0x555555), 0.018},
};

// "1", "20", "5000", "1e-11", "2e-10": a tick of k times a power of ten.
std::string tick_label(int k, int exponent) {
    // k = 2 with exponent 3 gives "2000", while exponents outside 0 ... 4 give forms such as
    // "2e-10" and "1e5".
    if (exponent >= 0 && exponent <= 4)
        return std::to_string(k * static_cast<long>(std::pow(10, exponent)));
    return std::to_string(k) + "e" + std::to_string(exponent);
}

// Which of the ticks 1 ... 9 in a decade are labelled: the decades alone over a wide range;
// over a narrow one, 2 and 5 too, or every one, so that an axis always reads.
bool labelled(int k, double decades) {
    // Over 4 decades only 1, 10, 100 and so on are labelled; over 2 decades 1, 2 and 5; under one
    // decade all nine.
    if (k == 1) return true;
    if (decades < 1) return true;
    return decades < 2.5 && (k == 2 || k == 5);
}

// Guards the log10 calls on data: zero, negative, infinite and NaN values all fail.
bool positive(double v) {
    return std::isfinite(v) && v > 0;
}

// Page coordinates of log10 values over the plot area.
struct LogAxes {
    double x_low, x_high, y_low, y_high;  // decades
    double plot_w() const { return kWidth - kLeft - kRight; }
    double plot_h() const { return kHeight - kTop - kBottom; }
    double x(double decade) const { return kLeft + (decade - x_low) / (x_high - x_low) * plot_w(); }
    double y(double decade) const { return kTop + (y_high - decade) / (y_high - y_low) * plot_h(); }
};

void draw_grid(PlotCanvas& canvas, const LogAxes& axes) {
    // Starts at the whole decade at or below the edge and skips ticks outside. With x_low = -0.2
    // the loop begins at d = -1, where 7, 8 and 9 (0.7 to 0.9 s) are drawn and 6, at -0.222, is
    // not.
    for (int d = static_cast<int>(std::floor(axes.x_low)); d <= std::ceil(axes.x_high); ++d) {
        for (int k = 1; k <= 9; ++k) {
            const double at = d + std::log10(k);
            if (at < axes.x_low || at > axes.x_high) continue;
            canvas.stroke_colour(k == 1 ? kGrid : rgb_of(0xf0f0f0));
            canvas.line(axes.x(at), kTop, axes.x(at), kTop + axes.plot_h());
            if (labelled(k, axes.x_high - axes.x_low)) {
                canvas.text(axes.x(at), kTop + axes.plot_h() + 18, tick_label(k, d), Anchor::centre,
                            k == 1 ? 12 : 10, kInk);
            }
        }
    }
    for (int d = static_cast<int>(std::floor(axes.y_low)); d <= std::ceil(axes.y_high); ++d) {
        for (int k = 1; k <= 9; ++k) {
            const double at = d + std::log10(k);
            if (at < axes.y_low || at > axes.y_high) continue;
            canvas.stroke_colour(k == 1 ? kGrid : rgb_of(0xf0f0f0));
            canvas.line(kLeft, axes.y(at), kLeft + axes.plot_w(), axes.y(at));
            if (labelled(k, axes.y_high - axes.y_low)) {
                // The 4 pixels lower the baseline so that the digits sit about level with their
                // line.
                canvas.text(kLeft - 8, axes.y(at) + 4, tick_label(k, d), Anchor::right,
                            k == 1 ? 12 : 10, kInk);
            }
        }
    }
    // The frame goes on after the grid so that pale lines do not cross it.
    canvas.stroke_colour(kInk);
    canvas.stroke_rectangle(kLeft, kTop, axes.plot_w(), axes.plot_h());
    // 64 below the plot leaves room for the tick labels at 18 and the noise marks at 40.
    canvas.text(kLeft + axes.plot_w() / 2, kTop + axes.plot_h() + 64, "tau (s)", Anchor::centre, 14,
                kInk);
    // The key to the noise marks along the plot's bottom, under it.
    canvas.text(kLeft, kHeight - 10,
                std::string("noise at each tau: ") + analysis::kNoiseCodes +
                    "; ?: assumed, too few points to tell",
                Anchor::left, 11, kFaint);
    canvas.text(28, kTop + axes.plot_h() / 2, "deviation (fractional frequency)", Anchor::centre,
                14, kInk, true);
}

void draw_legend(PlotCanvas& canvas) {
    // Starts at x = 794, 24 pixels to the right of the plot; each sample repeats the line and dot
    // of its curve.
    const double x = kWidth - kRight + 24;
    double y = kTop + 12;
    for (const Series& s : kSeries) {
        canvas.stroke_colour(s.colour, 2);
        canvas.line(x, y - 4, x + 24, y - 4);
        canvas.fill_circle(x + 12, y - 4, 3.5, s.colour);
        canvas.text(x + 32, y, s.name, Anchor::left, 13, kInk);
        y += 22;
    }
    y += 8;
    for (const char* line : {"bars: 68 % intervals", "along the bottom: the", "noise at each tau",
                             "(its key below)"}) {
        canvas.text(x, y, line, Anchor::left, 11, kFaint);
        y += 15;
    }
}

}  // namespace

std::string draw_stability_plot(const analysis::StabilityDocument& doc, const std::string& path) {
    PlotCanvas canvas(path, kWidth, kHeight);
    std::string title = "Stability";
    // The run number is optional; without it the plain title stands.
    if (doc.run) {
        char words[96];
        std::snprintf(words, sizeof words, "Stability of run %zu, tau0 = %g s", *doc.run,
                      doc.tau0_s);
        title = words;
    }
    canvas.text(kLeft, 26, title, Anchor::left, 17, kInk);
    canvas.text(kLeft, 46, "of " + doc.measures, Anchor::left, 12, kFaint);

    // The ranges: every value and interval end that can stand on a log scale.
    double x_low = std::numeric_limits<double>::infinity(), x_high = -x_low;
    double y_low = x_low, y_high = -x_low;
    for (const analysis::DeviationRow& row : doc.deviations) {
        if (!positive(row.tau_s)) continue;
        x_low = std::min(x_low, std::log10(row.tau_s));
        x_high = std::max(x_high, std::log10(row.tau_s));
        for (const Series& s : kSeries) {
            const analysis::DeviationValue& v = row.*s.value;
            // Interval ends count too, so the bars fit inside the axes and not just the points.
            for (const double bound : {v.value, v.low, v.high}) {
                if (!positive(bound)) continue;
                y_low = std::min(y_low, std::log10(bound));
                y_high = std::max(y_high, std::log10(bound));
            }
        }
    }
    if (!(x_low <= x_high) || !(y_low <= y_high)) {
        const LogAxes empty{0, 1, -12, -9};
        draw_grid(canvas, empty);
        canvas.text(kLeft + empty.plot_w() / 2, kTop + empty.plot_h() / 2,
                    "no deviation to plot" + (doc.note.empty() ? "" : ": " + doc.note),
                    Anchor::centre, 14, kFaint);
        return canvas.finish();
    }
    // The floor of 0.1 decade keeps the height above zero when all values are equal, and applies
    // up to a spread of about 1.67 decades. The 0.2 at each side in x does the same for a single
    // tau and leaves room for the nudges.
    const double y_pad = std::max(0.1, (y_high - y_low) * 0.06);
    const LogAxes axes{x_low - 0.2, x_high + 0.2, y_low - y_pad, y_high + y_pad};
    draw_grid(canvas, axes);
    draw_legend(canvas);

    canvas.clip(kLeft, kTop, axes.plot_w(), axes.plot_h());
    for (const Series& s : kSeries) {
        // The line through the points, then each point's bar and the point itself.
        bool drawing = false;
        canvas.stroke_colour(s.colour, 1.5);
        for (const analysis::DeviationRow& row : doc.deviations) {
            const analysis::DeviationValue& v = row.*s.value;
            // A missing value ends the line here, so the curve shows a gap and does not bridge it;
            // the next good value begins a new path.
            if (!positive(row.tau_s) || !positive(v.value)) {
                if (drawing) canvas.end_path();
                drawing = false;
                continue;
            }
            const double px = axes.x(std::log10(row.tau_s) + s.nudge);
            const double py = axes.y(std::log10(v.value));
            if (drawing) {
                canvas.extend_path(px, py);
            } else {
                canvas.begin_path(px, py);
                drawing = true;
            }
        }
        // The path must be stroked before the bars below, because line() strokes whatever path is
        // pending.
        if (drawing) canvas.end_path();
        // A second pass puts bars and dots over the finished line.
        for (const analysis::DeviationRow& row : doc.deviations) {
            const analysis::DeviationValue& v = row.*s.value;
            if (!positive(row.tau_s) || !positive(v.value)) continue;
            const double px = axes.x(std::log10(row.tau_s) + s.nudge);
            // A bar needs both ends on the log scale; otherwise the point is drawn alone. The end
            // caps are 6 pixels wide.
            if (positive(v.low) && positive(v.high)) {
                canvas.stroke_colour(s.colour, 1.2);
                canvas.line(px, axes.y(std::log10(v.low)), px, axes.y(std::log10(v.high)));
                canvas.line(px - 3, axes.y(std::log10(v.low)), px + 3, axes.y(std::log10(v.low)));
                canvas.line(px - 3, axes.y(std::log10(v.high)), px + 3, axes.y(std::log10(v.high)));
            }
            canvas.fill_circle(px, axes.y(std::log10(v.value)), 3.2, s.colour);
        }
    }
    canvas.unclip();
    // The marks lie below the plot, so they come after unclip(). There is one for each tau,
    // without a nudge, as the noise belongs to the row and not to a single deviation.
    for (const analysis::DeviationRow& row : doc.deviations) {
        if (!positive(row.tau_s)) continue;
        canvas.text(axes.x(std::log10(row.tau_s)), kTop + axes.plot_h() + 40,
                    std::string(analysis::noise_code(row.noise)) + (row.noise_identified ? "" : "?"),
                    Anchor::centre, 10, kFaint);
    }
    return canvas.finish();
}

}  // namespace rivo::stats
