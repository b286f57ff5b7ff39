#include "tests/e2e/checker/window_picture.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "screen/screen.hpp"

namespace rivo::testing {

namespace {
bool same(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
}  // namespace

WindowPicture read_window_picture(const std::string& path) {
    const RgbImage window = read_png_rgb(path);
    const int scale = std::min(window.width / kScreenWidth, window.height / kScreenHeight);
    if (scale < 1) {
        throw std::runtime_error(path + ": a capture of " + std::to_string(window.width) + "x" +
                                 std::to_string(window.height) +
                                 " cannot hold the 640x480 picture");
    }
    const int left = (window.width - kScreenWidth * scale) / 2;
    const int top = (window.height - kScreenHeight * scale) / 2;
    auto at = [&](int x, int y) -> const Rgb& {
        return window.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) +
                             static_cast<std::size_t>(x)];
    };

    WindowPicture out;
    out.scale = scale;
    out.picture.width = kScreenWidth;
    out.picture.height = kScreenHeight;
    out.picture.pixels.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb& first = at(left + x * scale, top + y * scale);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (!same(at(left + x * scale + dx, top + y * scale + dy), first)) {
                        throw std::runtime_error(
                            path + ": picture pixel (" + std::to_string(x) + ", " +
                            std::to_string(y) + ") is not a uniform " + std::to_string(scale) +
                            "x" + std::to_string(scale) + " square: not a whole-scale window");
                    }
                }
            }
            out.picture
                .pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
                first;
        }
    }
    return out;
}

}  // namespace rivo::testing
