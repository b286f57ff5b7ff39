/*
 * Draws on fresh Screen objects and compares the result with exact pixel sets, sizes or row bands.
 * Tests of shapes gather every pixel of one colour index with pixels_of, so they draw in a nonzero
 * colour that stands out from the blank screen's index 0. Later tests cover block copies, the
 * palette and clearing. The last ones read change_count before drawing and pass it to
 * rows_changed_since afterwards, which is the order a caller needs to learn which rows to refresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "screen/screen.hpp"

namespace rivo {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Scans the whole screen, so a stray pixel anywhere makes the comparison fail, not just a missing
// one. Matching is by palette index, not by the colour shown.
PixelSet pixels_of(const Screen& screen, int colour) {
    PixelSet set;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (screen.pixel(x, y) == colour) set.insert({x, y});
        }
    }
    return set;
}

// Turns offsets from a centre into screen positions. Being a set, the result drops repeated
// offsets, which the radius 5 test relies on.
PixelSet around(int cx, int cy, const std::vector<std::pair<int, int>>& offsets) {
    PixelSet set;
    for (const auto& [dx, dy] : offsets) set.insert({cx + dx, cy + dy});
    return set;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ScreenCoordinates, HalvesRoundToTheEvenNeighbour) {
    struct Case {
        double x, y;
        int expected_x, expected_y;
    };
    // A tie goes to the even whole number: 2.5 becomes 2 but 3.5 becomes 4. The value -0.5 becomes
    // 0 and so stays on the screen, while 10.51 is no tie and goes to 11.
    for (const Case& c : {Case{2.5, 3.5, 2, 4}, Case{0.5, 1.5, 0, 2}, Case{-0.5, 0.49, 0, 0},
                          Case{638.5, 478.5, 638, 478}, Case{10.51, 10.49, 11, 10}}) {
        Screen screen;
        screen.point(c.x, c.y, 7);
        EXPECT_EQ(pixels_of(screen, 7), (PixelSet{{c.expected_x, c.expected_y}}))
            << c.x << "," << c.y;
    }
}

TEST(ScreenCoordinates, PointsOffTheScreenAreSkipped) {
    // The range check applies to the rounded value: 639.5 becomes 640 and -0.51 becomes -1, both
    // just outside. The value 9.3e18 is finite but larger than a signed 64-bit integer can hold,
    // so it has to be rejected before any conversion to one.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{639.5, 0},
                                                                     {-0.51, 0},
                                                                     {0, 479.5},
                                                                     {0, -1},
                                                                     {1e300, 5},
                                                                     {-1e300, 5},
                                                                     {kInf, 5},
                                                                     {5, -kInf},
                                                                     {kNaN, 5},
                                                                     {5, kNaN},
                                                                     {9.3e18, 5}}) {
        Screen screen;
        const auto before = screen.change_count();
        screen.point(x, y, 7);
        EXPECT_TRUE(pixels_of(screen, 7).empty()) << x << "," << y;
        // A skipped point must leave the count alone too, or a caller would be told to refresh
        // rows that are the same as before.
        EXPECT_EQ(screen.change_count(), before);
    }
}

TEST(ScreenCoordinates, NonFiniteCoordinatesDrawNothingAnywhere) {
    // One NaN or infinite argument drops the whole shape. This differs from huge finite box
    // corners and line ends, which are clipped and still show their on-screen part.
    for (const double bad : {kNaN, kInf, -kInf}) {
        Screen screen;
        screen.line(bad, 10, 100, 10, 7);
        screen.line(10, 10, 100, bad, 7);
        screen.box(bad, 10, 100, 100, 7);
        screen.filled_box(10, 10, 100, bad, 7);
        screen.circle(bad, 100, 10, 7);
        screen.circle(100, 100, bad, 7);
        EXPECT_TRUE(pixels_of(screen, 7).empty()) << bad;
    }
}

TEST(ScreenBox, FilledBoxToY480StopsAtRow479) {
    Screen screen;
    screen.filled_box(10, 470, 12, 480, 4);
    PixelSet expected;
    for (int y = 470; y <= 479; ++y) {
        for (int x = 10; x <= 12; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(pixels_of(screen, 4), expected);
}

TEST(ScreenBox, CornersInEitherOrderGiveTheSameBox) {
    Screen a, b;
    a.filled_box(5, 6, 20, 30, 4);
    b.filled_box(20, 30, 5, 6, 4);
    EXPECT_EQ(pixels_of(a, 4), pixels_of(b, 4));
    // Both corners belong to the box: 20 - 5 + 1 = 16 columns and 30 - 6 + 1 = 25 rows.
    EXPECT_EQ(pixels_of(a, 4).size(), 16u * 25u);

    Screen c, d;
    c.box(5, 30, 20, 6, 4);
    d.box(20, 6, 5, 30, 4);
    EXPECT_EQ(pixels_of(c, 4), pixels_of(d, 4));
    // The top and bottom sides have 16 pixels each; the left and right sides add 25 - 2 = 23 each,
    // because the corners are already counted. That makes 78.
    EXPECT_EQ(pixels_of(c, 4).size(), 2u * 16u + 2u * 23u);
    EXPECT_EQ(c.pixel(12, 18), 0);  // the inside stays empty
}

TEST(ScreenBox, HugeBoxesDrawTheirOnScreenPart) {
    Screen screen;
    screen.box(-1e300, 100, 1e300, 200, 4);  // left and right sides are off the screen
    // Only the sides at rows 100 and 200 cross the screen, each filling all 640 columns. The far
    // sides must not be pulled in to columns 0 and 639, which would add pixels between those rows.
    EXPECT_EQ(pixels_of(screen, 4).size(), 2u * 640u);
    EXPECT_EQ(screen.pixel(0, 100), 4);
    EXPECT_EQ(screen.pixel(639, 200), 4);

    Screen filled;
    filled.filled_box(-1e18, -1e18, 1e18, 1e18, 4);
    EXPECT_EQ(pixels_of(filled, 4).size(), 640u * 480u);
}

TEST(ScreenLine, BothEndsAreIncludedAndOrderDoesNotMatter) {
    // A spread of lines across every octant, compared in both directions and checked against
    // the properties a Bresenham line has: one pixel per step of the longer axis, each within
    // half a pixel of the true line.
    std::mt19937 random(7);
    // The fixed seed above repeats the same lines on each run of a given build, so a failure can
    // be reproduced.
    std::uniform_int_distribution<int> x_of(0, kScreenWidth - 1), y_of(0, kScreenHeight - 1);
    for (int i = 0; i < 200; ++i) {
        const int x1 = x_of(random), y1 = y_of(random), x2 = x_of(random), y2 = y_of(random);
        Screen forward, backward;
        forward.line(x1, y1, x2, y2, 6);
        backward.line(x2, y2, x1, y1, 6);
        const PixelSet pixels = pixels_of(forward, 6);
        // Comparing both directions catches a walk that settles ties differently depending on
        // which end it starts from.
        ASSERT_EQ(pixels, pixels_of(backward, 6)) << x1 << "," << y1 << "-" << x2 << "," << y2;
        ASSERT_TRUE(pixels.count({x1, y1}) && pixels.count({x2, y2}));
        const int dx = x2 - x1, dy = y2 - y1;
        const bool x_major = std::abs(dx) >= std::abs(dy);
        // One pixel per step of the longer axis, plus one for the starting pixel: a line with dx =
        // 10 and dy = 4 has 11 pixels.
        ASSERT_EQ(pixels.size(),
                  static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)) + 1));
        for (const auto& [x, y] : pixels) {
            // The true line is evaluated at the pixel's place on the longer axis, so the division
            // is by the longer difference and the error is measured along the shorter axis.
            const double ideal =
                x_major ? y1 + double(dy) * (x - x1) / dx : x1 + double(dx) * (y - y1) / dy;
            ASSERT_LE(std::fabs((x_major ? y : x) - ideal), 0.5) << x << "," << y;
        }
    }
}

TEST(ScreenLine, ShortLinesGiveTheExpectedPixels) {
    struct Case {
        double x1, y1, x2, y2;
        PixelSet expected;
    };
    // Exact halves show how ties fall. From (0, 0) to (4, 2) the true y is 0.5 at x = 1 and 1.5 at
    // x = 3, and the pixels are at 1 and 2; the reversed line must give the same ones. Fractional
    // ends are rounded first, so 2.5 to 5.5 runs from 2 to 6.
    const std::vector<Case> cases = {
        {3, 3, 3, 3, {{3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // halves step at the start's side
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {1, 5, 1, 2, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {2.5, 0, 5.5, 0, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {2, 0, 0, 4, {{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.line(c.x1, c.y1, c.x2, c.y2, 6);
        EXPECT_EQ(pixels_of(screen, 6), c.expected)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST(ScreenLine, FarOffEndsStillDrawTheOnScreenPart) {
    Screen row;
    // The left end is a billion pixels away, so stepping to the screen one pixel at a time is not
    // practical; the line has to be cut to the visible range first.
    row.line(-1e9, 240, 1e12, 240, 6);
    EXPECT_EQ(pixels_of(row, 6).size(), 640u);

    Screen diagonal;  // y = x crossing the screen with both ends far away
    diagonal.line(-3e12, -3e12, 5e12, 5e12, 6);
    PixelSet expected;
    // The screen is 480 rows high, so the diagonal leaves at the bottom after (479, 479), well
    // before the right edge. Any rounding error in the clipping would shift pixels off y = x.
    for (int i = 0; i < 480; ++i) expected.insert({i, i});
    EXPECT_EQ(pixels_of(diagonal, 6), expected);

    Screen one_end;  // one end on the screen, the other at the edge of what a double holds
    one_end.line(100, 50, 1.7e308, 50, 6);
    // Columns 100 to 639 make 540 pixels, and column 99 must stay empty because the near end is a
    // real end of the line.
    EXPECT_EQ(pixels_of(one_end, 6).size(), 540u);
    EXPECT_EQ(one_end.pixel(100, 50), 6);
    EXPECT_EQ(one_end.pixel(99, 50), 0);

    Screen missing;
    missing.line(-1e15, -10, 1e15, -10, 6);
    missing.line(-1e300, 1e300, -1e299, 1e300, 6);
    EXPECT_TRUE(pixels_of(missing, 6).empty());
}

TEST(ScreenCircle, RadiusOneGivesTheFourPixelsBesideTheCentre) {
    Screen screen;
    // The walk starts at (0, 1) with d = 1 - 1 = 0. A zero already moves y inward, to (1, 0), so
    // the diagonal neighbours such as (1, 1) are not drawn.
    screen.circle(100, 100, 1, 3);
    EXPECT_EQ(pixels_of(screen, 3), around(100, 100, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
}

TEST(ScreenCircle, RadiusTwoGivesTwelvePixels) {
    Screen screen;
    // Both centre coordinates are ties that go to 100, one downwards and one upwards. The point
    // (0, 2) has four mirror images and (1, 2) has eight, which makes twelve pixels.
    screen.circle(100.5, 99.5, 2, 3);  // the centre rounds to (100, 100)
    EXPECT_EQ(pixels_of(screen, 3), around(100, 100,
                                           {{0, 2},
                                            {0, -2},
                                            {2, 0},
                                            {-2, 0},
                                            {1, 2},
                                            {-1, 2},
                                            {1, -2},
                                            {-1, -2},
                                            {2, 1},
                                            {-2, 1},
                                            {2, -1},
                                            {-2, -1}}));
}

TEST(ScreenCircle, RadiusFiveMatchesTheOutlineWalkDoneByHand) {
    // x, y, d by hand from x = 0, y = 5, d = -4:
    // (1, 5) d = -1; (2, 5) d = 4; (3, 4) d = 3; (4, 3) d = 6, x = 4 > y = 3 ends the walk.
    std::vector<std::pair<int, int>> offsets;
    // Each walked point is mirrored across both axes and, by swapping x and y, across the
    // diagonal.
    for (const auto& [x, y] : {std::pair{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 3}}) {
        for (const int sx : {1, -1}) {
            for (const int sy : {1, -1}) {
                offsets.push_back({sx * x, sy * y});
                offsets.push_back({sy * y, sx * x});
            }
        }
    }
    Screen screen;
    // The radius is rounded like a coordinate, so 5.4 draws the same ring as 5.
    screen.circle(50, 60, 5.4, 3);
    const PixelSet expected = around(50, 60, offsets);
    // The point (0, 5) gives 4 distinct pixels and (1, 5), (2, 5) and (3, 4) give 8 each, making
    // 28. The images of (4, 3) repeat those of (3, 4).
    EXPECT_EQ(expected.size(), 28u);
    EXPECT_EQ(pixels_of(screen, 3), expected);
}

TEST(ScreenCircle, ZeroRadiusIsTheCentreAndNegativeRadiusDrawsNothing) {
    Screen screen;
    screen.circle(10, 10, 0, 3);
    EXPECT_EQ(pixels_of(screen, 3), (PixelSet{{10, 10}}));
    // A second colour keeps this check apart from the centre pixel already drawn in colour 3.
    screen.circle(30, 30, -3, 5);
    EXPECT_TRUE(pixels_of(screen, 5).empty());
}

TEST(ScreenCircle, PartsOffTheScreenAreSkippedAndAbsurdRadiiDrawNothing) {
    Screen edge;
    edge.circle(0, 0, 3, 3);
    // Only the quarter with x and y at or above zero is visible when the centre is the top left
    // corner.
    EXPECT_EQ(pixels_of(edge, 3), (PixelSet{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {3, 0}}));

    Screen big;  // large but within the bound: its top crosses the middle of the screen
    // The centre lies at y = 60240, so the topmost point is 60240 - 60000 = 240.
    big.circle(320, 240 + 60000, 60000, 3);
    EXPECT_EQ(big.pixel(320, 240), 3);

    Screen absurd;
    absurd.circle(320, 240, 1e12, 3);
    absurd.circle(320, 240, static_cast<double>(kMaxCircleRadius) + 1, 3);
    absurd.circle(1e300, 240, 5, 3);
    // The corners are about 400 pixels from the centre, so a ring of radius 1000 passes outside
    // all of them.
    absurd.circle(320, 240, 1000, 3);  // the whole screen lies inside the ring
    EXPECT_TRUE(pixels_of(absurd, 3).empty());
}

TEST(ScreenBlocks, CaptureAndPutRoundTripTheBlock) {
    Screen screen;
    for (int y = 0; y < kScreenHeight; ++y) {
        // Neighbours differ by 7 across and 3 down, modulo 16, so a copy shifted by one column or
        // one row would not match.
        for (int x = 0; x < kScreenWidth; ++x) screen.point(x, y, (x * 7 + y * 3) % 16);
    }
    PixelBlock block;
    // Both corners are included: 21 - 12 + 1 = 10 columns and 350 - 40 + 1 = 311 rows.
    screen.capture(12, 40, 21, 350, block);  // 10 x 311, as the chart scroll uses
    ASSERT_EQ(block.width, 10);
    ASSERT_EQ(block.height, 311);
    EXPECT_EQ(block.pixels[0], screen.pixel(12, 40));
    EXPECT_EQ(block.pixels.back(), screen.pixel(21, 350));

    Screen target;
    target.put(block, 300, 100);
    for (int y = 0; y < 311; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(target.pixel(300 + x, 100 + y), screen.pixel(12 + x, 40 + y));
        }
    }
    // The block covers columns 300 to 309, so the columns on either side must be untouched.
    EXPECT_EQ(target.pixel(299, 100), 0);
    EXPECT_EQ(target.pixel(310, 100), 0);

    PixelBlock reversed;
    screen.capture(21, 350, 12, 40, reversed);
    EXPECT_EQ(reversed.pixels, block.pixels);
}

TEST(ScreenBlocks, CaptureReusesTheBlockStorageWhenTheSizeIsUnchanged) {
    Screen screen;
    PixelBlock block;
    screen.capture(0, 0, 9, 310, block);
    const auto* storage = block.pixels.data();
    screen.point(3, 3, 9);
    screen.capture(0, 0, 9, 310, block);
    // The same data pointer shows that the second capture did not allocate again. The pixel at (3,
    // 3) then sits at index 33, as rows are stored one after another, 10 wide.
    EXPECT_EQ(block.pixels.data(), storage);
    EXPECT_EQ(block.pixels[3 * 10 + 3], 9);
}

TEST(ScreenBlocks, PartsOffTheScreenAreSkipped) {
    Screen screen;
    screen.filled_box(0, 0, 639, 479, 2);
    PixelBlock block;
    screen.capture(630, 470, 700, 500, block);  // only the on-screen corner is taken
    EXPECT_EQ(block.width, 10);
    EXPECT_EQ(block.height, 10);
    // A capture wholly off the screen must also empty the block, which still holds the 10 x 10
    // corner from the call before.
    screen.capture(-100, -100, -1, -1, block);
    EXPECT_EQ(block.width, 0);
    EXPECT_TRUE(block.pixels.empty());

    PixelBlock square{4, 4, std::vector<std::uint8_t>(16, 8)};
    Screen target;
    // Rows 0 and 1 of the block fall above the screen and columns 2 and 3 fall past column 639,
    // which leaves a 2 x 2 piece.
    target.put(square, 638, -2);
    EXPECT_EQ(pixels_of(target, 8), (PixelSet{{638, 0}, {639, 0}, {638, 1}, {639, 1}}));
    // Adding the block's width to the largest int would overflow, so this position exercises the
    // clipping arithmetic itself.
    target.put(square, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    // A 4 x 4 block needs 16 pixels. With 15, nothing at all is drawn, not even the rows that are
    // complete.
    PixelBlock short_list{4, 4, std::vector<std::uint8_t>(15, 9)};
    target.put(short_list, 0, 0);
    EXPECT_TRUE(pixels_of(target, 9).empty());
}

TEST(ScreenPalette, DefaultsAndPackedForm) {
    // Levels run from 0 to 63, in the order red, green, blue, and are packed with red in the
    // lowest byte. Entry 6 is 42 + 256 * 21 + 65536 * 0 = 5418.
    const std::uint32_t levels[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    Screen screen;
    for (int i = 0; i < 16; ++i) {
        const auto& [r, g, b] = levels[i];
        EXPECT_EQ(screen.palette(i), r + 256 * g + 65536 * b) << i;
        EXPECT_EQ(Screen::default_palette(i), r + 256 * g + 65536 * b) << i;
    }
    const Rgb blue = screen.rgb(1);
    // Scaling is by 255 / 63, so level 42 becomes 170 and level 21 becomes 85.
    EXPECT_EQ((std::vector<int>{blue.red, blue.green, blue.blue}), (std::vector<int>{0, 0, 170}));
    const Rgb grey = screen.rgb(8);
    EXPECT_EQ((std::vector<int>{grey.red, grey.green, grey.blue}), (std::vector<int>{85, 85, 85}));
}

TEST(ScreenPalette, SetValuesScaleToEightBitsAndRecolourWhatIsDrawn) {
    Screen screen;
    screen.point(5, 5, 0);
    screen.set_palette(0, 0x3A3F3F);  // the cream background
    // The pixel keeps index 0 and only its meaning changes, so nothing is redrawn. Red and green
    // are 0x3F = 63, giving 255; blue is 0x3A = 58, giving 234.8, rounded to 235.
    const Rgb cream = screen.rgb(screen.pixel(5, 5));
    EXPECT_EQ((std::vector<int>{cream.red, cream.green, cream.blue}),
              (std::vector<int>{255, 255, 235}));
    screen.set_palette(14, 0xFFFFFFFF);  // levels above 63 keep their low six bits
    EXPECT_EQ(screen.palette(14), 0x3F3F3Fu);
    screen.set_palette(16, 0x010101);  // no such entry
    screen.set_palette(-1, 0x010101);
    EXPECT_EQ(screen.palette(16), 0u);
    // Entry 15 is where -1 would land if indices were wrapped to four bits, so it must still hold
    // its default.
    EXPECT_EQ(screen.palette(15), Screen::default_palette(15));
}

TEST(ScreenClear, ClearRestoresTheStartingState) {
    Screen screen;
    screen.set_palette(0, 0x3A3F3F);
    screen.filled_box(0, 0, 100, 100, 3);
    screen.set_colour(2);
    screen.locate(10, 10);
    screen.print("x");
    screen.clear();
    EXPECT_EQ(screen.palette(0), 0u);
    EXPECT_TRUE(pixels_of(screen, 3).empty());
    // Text is remembered by cell as well as drawn as pixels, so clear has to reset both. Rows and
    // columns count from 1, which makes (1, 1) the top left cell.
    EXPECT_EQ(screen.cell_char(10, 10), ' ');
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.colour(), 15);
}

// The window sends only the rows the screen says changed: every row whose pixels differ must
// be in the band, and the band should not be much wider than what was drawn.
TEST(ScreenChangedRows, TheBandCoversExactlyTheRowsDrawnOn) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> draw;
        std::optional<RowBand> band;
    };
    // An empty band means that no pixel changed, even if something was drawn: colour 0 on a blank
    // screen counts as no change. Clipped shapes report only their visible rows.
    const std::vector<Case> cases = {
        {"point", [](Screen& s) { s.point(5, 17, 3); }, RowBand{17, 17}},
        {"point in the colour already there", [](Screen& s) { s.point(5, 17, 0); }, std::nullopt},
        {"point off the screen", [](Screen& s) { s.point(5, 480, 3); }, std::nullopt},
        {"slanted line", [](Screen& s) { s.line(10, 40, 300, 25, 2); }, RowBand{25, 40}},
        {"line redrawn over itself", [](Screen& s) { s.line(0, 0, 639, 0, 0); }, std::nullopt},
        {"line partly off the screen", [](Screen& s) { s.line(3, -50, 3, 4, 7); }, RowBand{0, 4}},
        {"box", [](Screen& s) { s.box(10, 100, 20, 110, 4); }, RowBand{100, 110}},
        {"filled box clipped below", [](Screen& s) { s.filled_box(0, 470, 9, 900, 4); },
         RowBand{470, 479}},
        {"circle", [](Screen& s) { s.circle(320, 240, 5, 9); }, RowBand{235, 245}},
        {"one character at row 21",
         [](Screen& s) {
             // Text row 21 starts at y = 20 * 16 = 320 and is 16 pixels high. The band is the
             // whole cell, whichever rows the letter has ink in.
             s.locate(21, 60);
             s.print("S");
         },
         RowBand{320, 335}},
        {"block put",
         [](Screen& s) {
             // Three rows from y = 478 would reach 480, so the band is cut at 479.
             PixelBlock block{2, 3, std::vector<std::uint8_t>(6, 5)};
             s.put(block, 630, 478);
         },
         RowBand{478, 479}},
        {"palette", [](Screen& s) { s.set_palette(3, 0x010101); }, RowBand{0, 479}},
    };
    for (const Case& c : cases) {
        Screen screen;
        // This has to be a copy taken before drawing, since pixels() points at the screen's own
        // buffer.
        const std::vector<std::uint8_t> before(screen.pixels(),
                                               screen.pixels() + kScreenWidth * kScreenHeight);
        const auto count = screen.change_count();
        c.draw(screen);
        const std::optional<RowBand> band = screen.rows_changed_since(count);
        // This must stop the test on a mismatch, because both optionals are read below.
        ASSERT_EQ(band.has_value(), c.band.has_value()) << c.what;
        if (!band) continue;
        EXPECT_EQ(band->first_y, c.band->first_y) << c.what;
        EXPECT_EQ(band->last_y, c.band->last_y) << c.what;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (screen.pixel(x, y) != before[static_cast<std::size_t>(y) * kScreenWidth +
                                                 static_cast<std::size_t>(x)]) {
                    // This guards the direction that matters to a viewer: a changed row outside
                    // the band would stay stale on display.
                    EXPECT_TRUE(y >= band->first_y && y <= band->last_y) << c.what << " y " << y;
                }
            }
        }
    }
}

TEST(ScreenChangedRows, EachLookerSeesWhatChangedSinceItsOwnLastLook) {
    Screen screen;
    const auto start = screen.change_count();
    screen.point(1, 10, 3);
    const auto middle = screen.change_count();
    // Asking with the current count gives no band, as nothing has changed since then.
    EXPECT_FALSE(screen.rows_changed_since(middle));
    screen.point(1, 200, 3);
    const std::optional<RowBand> recent = screen.rows_changed_since(middle);
    // Asking does not use up the changes, so an older count still reaches back to row 10. The
    // answer is one band, 10 to 200, including the untouched rows between the two points.
    const std::optional<RowBand> all = screen.rows_changed_since(start);
    ASSERT_TRUE(recent && all);
    EXPECT_EQ(recent->first_y, 200);
    EXPECT_EQ(recent->last_y, 200);
    EXPECT_EQ(all->first_y, 10);
    EXPECT_EQ(all->last_y, 200);
}

}  // namespace
}  // namespace rivo
