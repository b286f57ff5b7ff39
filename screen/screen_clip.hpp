#pragma once

#include <optional>

// Turning the screen's double-precision coordinates into whole pixel positions that are safe
// to compute with, whatever the caller passed (fractions, huge values, infinities, NaN).
namespace rivo {

// Lines whose ends lie farther out than this are first cut down to the square of this half
// size around the origin; inside it every coordinate, difference and product the rasteriser
// forms fits a 64-bit integer with room to spare.
inline constexpr long long kLineReach = 1LL << 20;

struct LineEnds {
    long long ax = 0, ay = 0, bx = 0, by = 0;
};

// The rounded ends of the part of (x1, y1)-(x2, y2) that lies within kLineReach, or nothing
// when an end is infinite or NaN or the line misses that square.
std::optional<LineEnds> line_ends_near_screen(double x1, double y1, double x2, double y2);

// A rectangle with its corners sorted and rounded; coordinates beyond the screen are pulled in
// to one pixel outside it, which leaves every on-screen pixel of a box or its outline the same.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Nothing when a coordinate is infinite or NaN.
std::optional<PixelRect> rectangle_near_screen(double x1, double y1, double x2, double y2);

}  // namespace rivo
