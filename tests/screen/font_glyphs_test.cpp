/*
 * Checks the bitmap shapes that font_glyph returns by counting their set bits: printable codes
 * must be visible and distinct, and a few code page 437 shapes must have known rows.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "screen/font.hpp"

namespace rivo {
namespace {

// A row is eight pixels, one bit each, so the popcounts add up to the lit pixels; a solid 16-row
// cell gives 128.
int ink_of(const Glyph& glyph) {
    return std::accumulate(glyph.begin(), glyph.end(), 0,
                           [](int sum, std::uint8_t row) { return sum + __builtin_popcount(row); });
}

TEST(FontGlyphs, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
    std::set<Glyph> seen;
    for (int code = 33; code <= 126; ++code) {
        const Glyph& glyph = font_glyph(static_cast<unsigned char>(code));
        EXPECT_GT(ink_of(glyph), 0) << "code " << code;
        // The second member of the insert result is false when an equal glyph is already in the
        // set.
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats another glyph";
    }
    EXPECT_EQ(ink_of(font_glyph(' ')), 0);
}

TEST(FontGlyphs, CodesAboveAndBelowTheTextRangeHaveCodePage437Shapes) {
    // Every picture and letter code draws something; 0 and 255 (no-break space) are blank.
    for (int code = 1; code <= 254; ++code) {
        if (code == 32) continue;
        EXPECT_GT(ink_of(font_glyph(static_cast<unsigned char>(code))), 0) << "code " << code;
    }
    EXPECT_EQ(ink_of(font_glyph(0)), 0);
    EXPECT_EQ(ink_of(font_glyph(255)), 0);

    const Glyph& full_block = font_glyph(0xDB);
    EXPECT_EQ(ink_of(full_block), 8 * 16);
    const Glyph& lower_half = font_glyph(0xDC);
    EXPECT_EQ(lower_half[0], 0x00);
    EXPECT_EQ(lower_half[15], 0xFF);
    const Glyph& horizontal = font_glyph(0xC4);  // a single line across the cell
    // One solid row and eight lit pixels in total together prove that no other row has any ink.
    EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
    EXPECT_EQ(ink_of(horizontal), 8);
}

TEST(FontGlyphs, SourceNamesTheConsoleFontItCameFrom) {
    EXPECT_NE(font_source().find(".psf"), std::string_view::npos);
}

}  // namespace
}  // namespace rivo
