#pragma once

#include <cstdint>
#include <span>

namespace rivo {

class Screen;

// The screen as 32-bit 0xAARRGGBB pixels, row by row, each palette index looked up in the
// screen's palette. out must hold kScreenWidth * kScreenHeight entries.
void screen_to_argb(const Screen& screen, std::span<std::uint32_t> out);

// The same for pixel rows first_y to last_y only (clipped to the screen); out is still the
// whole picture, and the other rows are left as they are.
void screen_rows_to_argb(const Screen& screen, int first_y, int last_y,
                         std::span<std::uint32_t> out);

}  // namespace rivo
