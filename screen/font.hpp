#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The 8x16 text font: one glyph for each of the 256 character codes, laid out as code page 437
// (box drawing, accented letters and symbols above 127, the small pictures below 32). Each glyph
// is 16 rows from the top, the most significant bit of a row being its leftmost pixel.
namespace rivo {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

using Glyph = std::array<std::uint8_t, kGlyphHeight>;

const Glyph& font_glyph(unsigned char code);

// The console font file the glyphs were converted from at build time.
std::string_view font_source();

}  // namespace rivo
