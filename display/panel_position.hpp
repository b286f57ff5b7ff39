#pragma once

#include <algorithm>

#include "screen/screen.hpp"
#include "receiver/status_layout.hpp"

namespace rivo::panel {

// Where the panel shows the receiver's surveyed position: the LAT, LON and ALT lines, one a
// row from kPositionRow, each a label of kPositionLabelWidth characters and the field's text
// as the status screen has it.
inline constexpr int kPositionRow = 24;
inline constexpr int kPositionColumn = 50;
inline constexpr int kPositionLabelWidth = 7;  // "LAT:   "
inline constexpr int kPositionLines = 3;

// The pixels of the three values (the labels left out): x1, y1, x2, y2, inclusive. What the
// outputs blank with --hide-position.
struct PixelArea {
    int x1, y1, x2, y2;
};
inline constexpr PixelArea position_values_area() {
    using namespace receiver::field;
    const int width = std::max({kLatitude.width, kLongitude.width, kAltitude.width});
    const int first_column = kPositionColumn + kPositionLabelWidth;
    return {(first_column - 1) * kCellWidth, (kPositionRow - 1) * kCellHeight,
            (first_column - 1 + width) * kCellWidth - 1,
            (kPositionRow - 1 + kPositionLines) * kCellHeight - 1};
}

}  // namespace rivo::panel
