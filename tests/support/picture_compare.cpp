#include "tests/support/picture_compare.hpp"

namespace rivo::testing {

int differing_pixels(const IndexedImage& expected, const Screen& screen) {
    if (expected.width != kScreenWidth || expected.height != kScreenHeight ||
        expected.palette.size() < 16) {
        return -1;
    }
    for (int i = 0; i < 16; ++i) {
        const Rgb a = expected.palette[static_cast<std::size_t>(i)];
        const Rgb b = screen.rgb(i);
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) return -1;
    }
    int differing = 0;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        differing += expected.indices[static_cast<std::size_t>(i)] != screen.pixels()[i];
    }
    return differing;
}

}  // namespace rivo::testing
