#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rivo::stats {

// A quantity against time, in pieces that a gap separates, and the holdover stretches to
// shade behind it.
struct PhaseTrace {
    struct Point {
        double t_s = 0;  // seconds since 1970 UTC, or since the first reading
        double value = 0;
    };
    std::vector<std::vector<Point>> pieces;
    std::vector<std::pair<double, double>> holdovers;  // start, end
    bool utc = true;                                   // t_s is a time of day, not a count
    std::string title;
    std::string quantity;    // "1PPS offset", "phase", "fractional frequency"
    bool in_seconds = true;  // values are times (shown in ns, us ... ), not plain numbers
};

// Draws the trace into path, PNG or SVG by its end: the pieces as lines (a column of
// pixels shows the lowest and highest value that falls in it), holdover shaded. Returns ""
// or one line saying why the file was not written.
std::string draw_phase_plot(const PhaseTrace& trace, const std::string& path);

}  // namespace rivo::stats
