#pragma once

#include <cstdint>
#include <span>

namespace rivo {

class Screen;

// The screen as 32-bit 0xAARRGGBB pixels, row by row, each palette index looked up in the
// screen's palette. out must hold kScreenWidth * kScreenHeight entries.
void screen_to_argb(const Screen& screen, std::span<std::uint32_t> out);

}  // namespace rivo
