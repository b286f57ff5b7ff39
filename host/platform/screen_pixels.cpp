#include "host/platform/screen_pixels.hpp"

#include <array>
#include <cstddef>

#include "host/screen.hpp"

namespace rivo {

void screen_to_argb(const Screen& screen, std::span<std::uint32_t> out) {
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) {
        const Rgb rgb = screen.rgb(i);
        colours[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
    }
    constexpr std::size_t kPixels = std::size_t{kScreenWidth} * kScreenHeight;
    const std::size_t count = out.size() < kPixels ? out.size() : kPixels;
    const std::uint8_t* pixels = screen.pixels();
    // Indices are 0-15 by the screen's own rule; the mask keeps a stray value in the table.
    for (std::size_t i = 0; i < count; ++i) out[i] = colours[pixels[i] & 0x0F];
}

}  // namespace rivo
