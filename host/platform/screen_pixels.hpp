#pragma once

#include <cstdint>
#include <optional>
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

// The band of pixel rows in which two pictures of palette indices differ, so that only that
// band is converted and sent to the window again. Nothing when they are the same.
struct RowBand {
    int first_y = 0;
    int last_y = 0;
};
std::optional<RowBand> changed_rows(std::span<const std::uint8_t> now,
                                    std::span<const std::uint8_t> before);

}  // namespace rivo
