#include "screen/screen_clip.hpp"

#include <algorithm>
#include <cmath>

#include "screen/screen.hpp"
#include "base/text.hpp"

namespace rivo {

namespace {

// Cuts the segment a + t (b - a), 0 <= t <= 1, to the square |x|, |y| <= reach (Liang-Barsky).
// Long double keeps b - a finite for any pair of finite doubles and gives the cut points more
// precision than the ends themselves carry.
bool clip_to_square(long double& ax, long double& ay, long double& bx, long double& by,
                    long double reach) {
    const long double dx = bx - ax;
    const long double dy = by - ay;
    long double t_enter = 0.0L;
    long double t_leave = 1.0L;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {ax + reach, reach - ax, ay + reach, reach - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0L) {
            if (q[i] < 0.0L) return false;  // parallel to this edge and outside it
            continue;
        }
        const long double t = q[i] / p[i];
        if (p[i] < 0.0L) {
            t_enter = std::max(t_enter, t);
        } else {
            t_leave = std::min(t_leave, t);
        }
        if (t_enter > t_leave) return false;
    }
    // Each cut point is measured from the end it is nearer to, which keeps the cancellation
    // between a huge end and a long step as small as it can be.
    auto at = [&](long double t, long double& x, long double& y) {
        if (t <= 0.5L) {
            x = ax + t * dx;
            y = ay + t * dy;
        } else {
            x = bx - (1.0L - t) * dx;
            y = by - (1.0L - t) * dy;
        }
    };
    long double enter_x, enter_y, leave_x, leave_y;
    at(t_enter, enter_x, enter_y);
    at(t_leave, leave_x, leave_y);
    ax = std::clamp(enter_x, -reach, reach);
    ay = std::clamp(enter_y, -reach, reach);
    bx = std::clamp(leave_x, -reach, reach);
    by = std::clamp(leave_y, -reach, reach);
    return true;
}

// Rounds a coordinate for a rectangle; one pixel beyond each edge stands for anything farther.
int near_screen(double value, int size) {
    const double whole = std::clamp(whole_number(value), -1.0, static_cast<double>(size));
    return static_cast<int>(*whole_in_range(whole, -1, size));
}

}  // namespace

std::optional<LineEnds> line_ends_near_screen(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return std::nullopt;
    }
    constexpr double kReach = static_cast<double>(kLineReach);
    long double ax = x1, ay = y1, bx = x2, by = y2;
    const bool inside = std::fabs(x1) <= kReach && std::fabs(y1) <= kReach &&
                        std::fabs(x2) <= kReach && std::fabs(y2) <= kReach;
    if (!inside && !clip_to_square(ax, ay, bx, by, static_cast<long double>(kLineReach))) {
        return std::nullopt;
    }
    // Within the square every value rounds to a whole number in range; the bound is one wider
    // so a half at the edge still rounds inside it.
    const auto rax = whole_in_range(static_cast<double>(ax), -kLineReach - 1, kLineReach + 1);
    const auto ray = whole_in_range(static_cast<double>(ay), -kLineReach - 1, kLineReach + 1);
    const auto rbx = whole_in_range(static_cast<double>(bx), -kLineReach - 1, kLineReach + 1);
    const auto rby = whole_in_range(static_cast<double>(by), -kLineReach - 1, kLineReach + 1);
    if (!rax || !ray || !rbx || !rby) return std::nullopt;
    return LineEnds{*rax, *ray, *rbx, *rby};
}

std::optional<PixelRect> rectangle_near_screen(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return std::nullopt;
    }
    const int ax = near_screen(x1, kScreenWidth);
    const int bx = near_screen(x2, kScreenWidth);
    const int ay = near_screen(y1, kScreenHeight);
    const int by = near_screen(y2, kScreenHeight);
    return PixelRect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

}  // namespace rivo
