#pragma once

#include <array>

#include "screen/font.hpp"

// The glyph table generated at build time from a console font (see tools/font_gen.cpp).
namespace rivo::font_data {

extern const char kSource[];
extern const std::array<Glyph, 256> kGlyphs;

}  // namespace rivo::font_data
