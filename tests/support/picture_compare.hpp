#pragma once

#include "screen/png_writer.hpp"
#include "screen/screen.hpp"

namespace rivo::testing {

// How many pixels of the screen differ from a palette PNG of it; -1 when the size or the
// palette differ. Pictures of 16 indexed colours match exactly or not at all.
int differing_pixels(const IndexedImage& expected, const Screen& screen);

}  // namespace rivo::testing
