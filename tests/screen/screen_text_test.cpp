/*
 * Checks how Screen places text, moves its cursor, scrolls and counts changes. The tests drive a
 * fresh Screen through locate, set_colour and print, then read the outcome back on two levels: the
 * characters and colours stored for the cells, and the pixels, which cell_shows compares with the
 * font. Rows and columns count from 1 but pixels from 0, so the two have to be converted. Text
 * lives in rows 1 to 29 of 80 columns; the strip below, row 30, has to survive scrolling.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/font.hpp"
#include "screen/screen.hpp"
#include "tests/support/named_cases.hpp"

namespace rivo {
namespace {

// True when the cell shows exactly the glyph of ch: glyph pixels in colour, all others 0.
::testing::AssertionResult cell_shows(const Screen& screen, int row, int column, unsigned char ch,
                                      int colour) {
    const Glyph& glyph = font_glyph(ch);
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            // Bit 7 of a glyph byte is the leftmost pixel, so x = 0 tests 0x80 and x = 7 tests
            // 0x01.
            const bool ink = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            // Cell (3, 10) has its top left pixel at (72, 32): nine cells of 8 to the left, two of
            // 16 above.
            const int px = (column - 1) * kCellWidth + x;
            const int py = (row - 1) * kCellHeight + y;
            const int expected = ink ? colour : 0;
            if (screen.pixel(px, py) != expected) {
                return ::testing::AssertionFailure()
                       << "pixel (" << px << "," << py << ") is " << screen.pixel(px, py)
                       << ", expected " << expected << " for code " << int{ch};
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct WrapCase {
    const char* name;
    int column;
    std::string text;
    int first_row, first_column;  // where the first character lands
    int cursor_row, cursor_column;
};

// GoogleTest finds this by argument-dependent lookup and shows a parameter by its name; without it
// the raw bytes of the struct would be printed.
void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenPrintWrap : public ::testing::TestWithParam<WrapCase> {};

// A text fits when column + length - 1 is at most 80. Four characters from 77 end in 80 and stay;
// from 78 they would end in 81, so the whole text starts at row 6, column 1. From column 1, 85
// characters put 80 in row 5 and 5 in row 6, leaving the cursor at column 6.
TEST_P(ScreenPrintWrap, TextLongerThanTheRoomLeftStartsOnTheNextRowUnlessInColumnOne) {
    const WrapCase& c = GetParam();
    Screen screen;
    screen.locate(5, c.column);
    screen.print(c.text);
    EXPECT_EQ(screen.cell_char(c.first_row, c.first_column), static_cast<unsigned char>(c.text[0]));
    EXPECT_EQ(screen.cursor_row(), c.cursor_row);
    EXPECT_EQ(screen.cursor_column(), c.cursor_column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPrintWrap,
    ::testing::Values(WrapCase{"fills_the_row_exactly", 77, "ABCD", 5, 77, 6, 1},
                      WrapCase{"one_too_long_moves_to_the_next_row", 78, "ABCD", 6, 1, 6, 5},
                      WrapCase{"one_in_the_last_column", 80, "A", 5, 80, 6, 1},
                      // In column 1 a long text is not moved; it runs on into the next row.
                      WrapCase{"from_column_one_runs_on", 1, std::string(85, 'x'), 5, 1, 6, 6}),
    testing::CaseName());

TEST(ScreenPrint, LongTextRunsOnCharacterByCharacterIntoTheNextRow) {
    Screen screen;
    screen.print(std::string(80, 'a') + "bc");
    EXPECT_EQ(screen.row_text(1), std::string(80, 'a'));
    EXPECT_EQ(screen.row_text(2).substr(0, 3), "bc ");
}

TEST(ScreenPrint, TextOverADrawingLeavesColourZeroBehindItsGlyphs) {
    Screen screen;
    // The fill gives the background a colour other than 0, so cell_shows can tell a painted 0 from
    // a pixel left alone.
    screen.filled_box(0, 0, 639, 479, 5);
    screen.locate(3, 10);
    screen.set_colour(2);
    screen.print("A#");
    EXPECT_TRUE(cell_shows(screen, 3, 10, 'A', 2));
    EXPECT_TRUE(cell_shows(screen, 3, 11, '#', 2));
    EXPECT_EQ(screen.pixel(9 * 8 - 1, 2 * 16), 5);  // the cell before is untouched
    EXPECT_EQ(screen.cell_colour(3, 10), 2);
    EXPECT_EQ(screen.cell_char(3, 11), '#');
}

TEST(ScreenPrint, CarriageReturnIsNotPaintedAndStartsTheNextRow) {
    Screen screen;
    screen.locate(4, 20);
    screen.print("AB\rCD");
    EXPECT_EQ(screen.row_text(4).substr(19, 3), "AB ");
    EXPECT_EQ(screen.row_text(5).substr(0, 3), "CD ");
    EXPECT_EQ(screen.cursor_row(), 5);
    EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(ScreenPrint, PrintLineEndsAtColumnOneOfTheNextRow) {
    Screen screen;
    screen.locate(7, 30);
    screen.print_line("ok");
    EXPECT_EQ(screen.cursor_row(), 8);
    EXPECT_EQ(screen.cursor_column(), 1);
}

// A tab takes one cell like the codes around it, with no jump to a tab stop: three codes from
// column 1 leave the cursor at 4.
TEST(ScreenPrint, ControlCodesOtherThanCarriageReturnArePaintedAsTheirGlyphs) {
    Screen screen;
    screen.set_colour(4);
    screen.print("\x01\t\x1f");
    EXPECT_TRUE(cell_shows(screen, 1, 1, 0x01, 4));
    EXPECT_TRUE(cell_shows(screen, 1, 2, '\t', 4));
    EXPECT_TRUE(cell_shows(screen, 1, 3, 0x1f, 4));
    EXPECT_EQ(screen.cursor_column(), 4);
}

TEST(ScreenCursor, ColumnPastTheEndReadsAsColumnOneOfTheNextRowWithoutMoving) {
    Screen screen;
    screen.locate(5, 80);
    screen.print("X");
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), 6);  // reading twice does not move it on
    // Y lands in row 6, where the cursor was reported, and row 7 stays blank: the pending move to
    // the next row happens once, however often the cursor was read.
    screen.print("Y");
    EXPECT_EQ(screen.cell_char(6, 1), 'Y');
    EXPECT_EQ(screen.cell_char(7, 1), ' ');
}

TEST(ScreenCursor, ColumnPastTheEndOfTheLastRowReadsAsColumnOneOfThatRow) {
    Screen screen;
    screen.locate(29, 80);
    screen.print("X");
    EXPECT_EQ(screen.cursor_row(), 29);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cell_char(29, 80), 'X');  // not scrolled until something follows
}

TEST(ScreenCursor, LocateClampsToTheTextWindow) {
    struct Case {
        int row, column, expected_row, expected_column;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{30, 81, 29, 80}, Case{-5, 40, 1, 40},
                          Case{12, 1000, 12, 80}, Case{29, 1, 29, 1}}) {
        Screen screen;
        screen.locate(c.row, c.column);
        EXPECT_EQ(screen.cursor_row(), c.expected_row) << c.row << "," << c.column;
        EXPECT_EQ(screen.cursor_column(), c.expected_column) << c.row << "," << c.column;
    }
}

TEST(ScreenColour, ColourKeepsItsLowFourBits) {
    Screen screen;
    // -1 has all its low bits set in two's complement, which leaves 15; 16 has only bit 4 set,
    // which leaves 0.
    for (const auto& [given, kept] : {std::pair{7, 7}, {16, 0}, {31, 15}, {-1, 15}}) {
        screen.set_colour(given);
        EXPECT_EQ(screen.colour(), kept) << given;
    }
}

TEST(ScreenScroll, MovingBelowRow29ScrollsRowsOneTo29AndLeavesRow30Alone) {
    Screen screen;
    screen.filled_box(0, 29 * 16, 639, 479, 9);  // row 30
    for (int row = 1; row <= 29; ++row) {
        screen.locate(row, 1);
        // Neighbouring rows differ in colour and none gets 0, so a colour that failed to move
        // would show: row 2 has 3, while row 1 had 2.
        screen.set_colour(row % 15 + 1);
        screen.print("row" + std::to_string(row));
    }
    screen.locate(29, 1);
    screen.set_colour(3);
    // The text rewrites row 29 and its carriage return then forces one scroll, so "row29" ends in
    // row 28 and "new" goes into the freed row.
    screen.print("row29\rnew");

    EXPECT_EQ(screen.row_text(1).substr(0, 5), "row2 ");
    EXPECT_EQ(screen.cell_colour(1, 1), 3);
    EXPECT_TRUE(cell_shows(screen, 1, 1, 'r', 3));  // pixels moved with the text
    EXPECT_EQ(screen.row_text(28).substr(0, 5), "row29");
    EXPECT_EQ(screen.row_text(29).substr(0, 4), "new ");
    EXPECT_TRUE(cell_shows(screen, 29, 5, ' ', 0));  // the rest of row 29 is blank colour 0
    EXPECT_EQ(screen.pixel(639, 28 * 16 + 15), 0);
    EXPECT_EQ(screen.cursor_row(), 29);
    EXPECT_EQ(screen.cursor_column(), 4);
    for (int y = 29 * 16; y < 480; ++y) ASSERT_EQ(screen.pixel(100, y), 9) << y;
}

// A line end scrolls at once, unlike a character in column 80, which leaves the scroll pending.
TEST(ScreenScroll, LineEndOnTheLastRowScrollsOnce) {
    Screen screen;
    screen.locate(29, 1);
    screen.print_line("last");
    EXPECT_EQ(screen.row_text(28).substr(0, 5), "last ");
    EXPECT_EQ(screen.row_text(29), std::string(80, ' '));
    EXPECT_EQ(screen.cursor_row(), 29);
}

TEST(ScreenChanges, CountGrowsWithTextPixelsAndPaletteButNotWithNothingDrawn) {
    Screen screen;
    auto grows = [&](auto&& action) {
        const auto before = screen.change_count();
        action();
        return screen.change_count() > before;
    };
    EXPECT_TRUE(grows([&] { screen.print("a"); }));
    EXPECT_TRUE(grows([&] { screen.point(1, 1, 3); }));
    EXPECT_TRUE(grows([&] { screen.set_palette(3, 0x3F); }));
    EXPECT_TRUE(grows([&] { screen.line(0, 0, 9, 9, 1); }));
    EXPECT_FALSE(grows([&] { screen.point(-5, 1, 3); }));
    EXPECT_FALSE(grows([&] { screen.locate(3, 3); }));
}

}  // namespace
}  // namespace rivo
