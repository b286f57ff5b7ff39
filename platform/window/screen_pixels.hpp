#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rivo {

class Screen;

// The screen's 16 palette colours as 32-bit 0xAARRGGBB pixels (alpha 0xFF).
std::array<std::uint32_t, 16> palette_argb(const Screen& screen);

// The screen as 32-bit 0xAARRGGBB pixels, row by row, each palette index looked up in the
// screen's palette. out must hold kScreenWidth * kScreenHeight entries.
void screen_to_argb(const Screen& screen, std::span<std::uint32_t> out);

// The same for pixel rows first_y to last_y only (clipped to the screen); out is still the
// whole picture, and the other rows are left as they are.
void screen_rows_to_argb(const Screen& screen, int first_y, int last_y,
                         std::span<std::uint32_t> out);

// A rectangle of pixels, both corners included.
struct PixelRect {
    int left_x = 0;
    int top_y = 0;
    int right_x = 0;
    int bottom_y = 0;
};

// The columns left_x to right_x of pixel row y, both included.
struct RowSpan {
    int y = 0;
    int left_x = 0;
    int right_x = 0;
};

// Brings rows first_y to last_y (clipped to the screen) of shown, a copy of the screen's
// palette indices (kScreenWidth * kScreenHeight of them), up to date and returns the smallest
// rectangle holding every index that changed (none: nothing to show); spans, when given, gets
// the changed columns of each row, top down. The copy is compared a machine word at a time, so
// a row drawn on often but changed in a few cells only (an echoed character is 8 of 640
// columns) costs a few dozen compares, and a window that shows only what changed paints and
// sends that much, not the whole width, at any scale.
std::optional<PixelRect> update_shown_rows(const Screen& screen, int first_y, int last_y,
                                           std::span<std::uint8_t> shown,
                                           std::vector<RowSpan>* spans = nullptr);

// What a window sends to the display for a change, in screen pixels: the changed rectangle
// itself while it holds at most small_area pixels (or no rows are named), else the changed
// columns of each row, consecutive rows of the same columns as one rectangle, so that a change
// spread over the screen (a status update's chart points, panel and sky plot) sends only what
// changed.
std::vector<PixelRect> rectangles_to_send(const PixelRect& changed, std::span<const RowSpan> rows,
                                          long long small_area);

// 32-bit pixels in rows pitch_pixels apart, width x height of them: a window's surface.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    std::size_t pitch_pixels = 0;
    int width = 0;
    int height = 0;
};

// Paints the rectangle of the screen at a whole scale into the target, the screen's top left
// corner at (left, top): each screen pixel becomes a scale x scale square of its colour, the
// palette index looked up in colours (the target's own pixel values). Returns false, painting
// nothing, when the scaled rectangle does not lie wholly on the target.
bool paint_scaled(const Screen& screen, const std::array<std::uint32_t, 16>& colours,
                  PixelRect rect, int scale, int left, int top, const PixelTarget& target);

}  // namespace rivo
