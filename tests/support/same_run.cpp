#include "tests/support/same_run.hpp"

#include <algorithm>

namespace rivo::testing {

std::string first_difference(const MonitorHarness& plain, const MonitorHarness& watched) {
    const auto& a = plain.serial.written();
    const auto& b = watched.serial.written();
    if (a.size() != b.size())
        return std::to_string(a.size()) + " bytes written against " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].byte != b[i].byte || a[i].time_s != b[i].time_s)
            return "byte " + std::to_string(i) + " differs in value or time";
    }
    const std::uint8_t* pixels = plain.screen.pixels();
    if (!std::equal(pixels, pixels + kScreenWidth * kScreenHeight, watched.screen.pixels()))
        return "the pictures differ";
    for (int row = 1; row <= 30; ++row) {
        if (plain.screen.row_text(row) != watched.screen.row_text(row))
            return "text row " + std::to_string(row) + " differs";
    }
    return "";
}

}  // namespace rivo::testing
