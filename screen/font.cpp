#include "screen/font.hpp"

#include "screen/font_data.hpp"

namespace rivo {

const Glyph& font_glyph(unsigned char code) {
    return font_data::kGlyphs[code];
}

std::string_view font_source() {
    return font_data::kSource;
}

}  // namespace rivo
