/*
 * Checks the steps that take a Screen of palette indices to a picture in a window. One group of
 * tests converts indices to 32-bit ARGB, whole or by rows; the next compares the screen with a
 * copy of its indices, which the call also brings up to date. The last two paint a rectangle
 * enlarged into a target buffer and choose which rectangles to send. The row spans and the
 * bounding rectangle from the comparison have the types that the last step takes. Rectangle
 * corners are inclusive, and a pixel lies at y * kScreenWidth + x.
 */
#include "platform/window/screen_pixels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace rivo {
namespace {

TEST(ScreenPixels, TurnsPaletteIndicesIntoTheirPaletteColours) {
    Screen screen;
    // The 58 of blue is the 0x3A in the third byte, so blue lies highest here, while in the ARGB
    // result it is the lowest byte. Channels run from 0 to 63.
    screen.set_palette(0, 0x3A3F3F);  // cream: red 63, green 63, blue 58
    screen.point(1, 0, 12);
    screen.point(639, 479, 0);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    screen_to_argb(screen, argb);

    // Built from the screen's own palette, so the check holds for the redefined colour 0 as well;
    // alpha is full in each result.
    const auto expected = [&](int index) {
        const Rgb rgb = screen.rgb(index);
        return 0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 |
               rgb.blue;
    };
    EXPECT_EQ(argb[0], expected(0));
    EXPECT_EQ(argb[1], expected(12));
    EXPECT_EQ(argb.back(), expected(0));
    // A fixed value, independent of screen.rgb: 63 becomes 255 (0xFF) and 21 becomes 85 (0x55).
    EXPECT_EQ(argb[1], 0xFFFF5555u);  // light red, 63 21 21, as 8-bit levels
}

}  // namespace
}  // namespace rivo

namespace rivo {
namespace {

TEST(ScreenPixels, ConvertingABandLeavesTheOtherRowsAlone) {
    Screen screen;
    screen.filled_box(0, 0, 639, 479, 12);
    // The filler 7 has a zero alpha byte, so it cannot be mistaken for a converted pixel, whose
    // alpha is 0xFF.
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 7);
    screen_rows_to_argb(screen, 10, 11, argb);
    // Both ends of the band are inclusive. Rows 10 and 11 are entries 6400 to 7679, and the checks
    // look at 6399, 6400, 7679 and 7680.
    EXPECT_EQ(argb[9 * kScreenWidth + 639], 7u);
    EXPECT_EQ(argb[10 * kScreenWidth], 0xFFFF5555u);
    EXPECT_EQ(argb[11 * kScreenWidth + 639], 0xFFFF5555u);
    EXPECT_EQ(argb[12 * kScreenWidth], 7u);
}

}  // namespace
}  // namespace rivo

namespace rivo {
namespace {

std::vector<std::uint8_t> indices_of(const Screen& screen) {
    // Two pointers in braces pick the vector's iterator-range constructor, since a pointer does
    // not convert to a byte. The result is a copy, which later drawing leaves as it is.
    return {screen.pixels(), screen.pixels() + std::size_t{kScreenWidth} * kScreenHeight};
}

TEST(ScreenPixels, AnUpdateNamesTheRectangleWhoseIndicesChanged) {
    Screen screen;
    std::vector<std::uint8_t> shown = indices_of(screen);
    screen.point(100, 20, 12);
    screen.point(90, 25, 12);
    screen.point(95, 30, 0);  // drawn over in the colour it had: no change

    // The leftover entry shows that the call replaces the list: were it to append, the size below
    // would be 3.
    std::vector<RowSpan> rows{{1, 2, 3}};
    const std::optional<PixelRect> changed =
        update_shown_rows(screen, 0, kScreenHeight - 1, shown, &rows);
    ASSERT_TRUE(changed.has_value());
    // The rectangle bounds both changed points: its left edge comes from row 25 and its right edge
    // from row 20. The spans keep each row's own columns.
    EXPECT_EQ(changed->left_x, 90);
    EXPECT_EQ(changed->right_x, 100);
    EXPECT_EQ(changed->top_y, 20);
    EXPECT_EQ(changed->bottom_y, 25);
    EXPECT_EQ(shown, indices_of(screen));
    ASSERT_EQ(rows.size(), 2u) << "the rows in between are left out";
    EXPECT_EQ(rows[0].y, 20);
    EXPECT_EQ(rows[0].left_x, 100);
    EXPECT_EQ(rows[0].right_x, 100);
    EXPECT_EQ(rows[1].y, 25);
    EXPECT_EQ(rows[1].left_x, 90);
    EXPECT_EQ(rows[1].right_x, 90);

    // The first call copied the changed indices into shown, so nothing differs now, and the row
    // list is emptied even when no rectangle is returned.
    EXPECT_FALSE(update_shown_rows(screen, 0, kScreenHeight - 1, shown, &rows).has_value())
        << "a second update finds the copy already up to date";
    EXPECT_TRUE(rows.empty());
}

// The rows are compared eight columns at a time: a change at either end of a word, or of the
// row, is found at its own column.
TEST(ScreenPixels, AnUpdateFindsTheExactColumnsAtWordEdges) {
    // The left column is changed in row 200 and the right one in row 201, so the two edges must be
    // merged across rows. Columns 7 and 8 lie on either side of a word boundary, 8 and 15 are both
    // ends of one word, and 639 ends the last of the row's 80 words.
    const struct {
        int left_x, right_x;
    } cases[] = {{0, 0}, {7, 8}, {8, 15}, {1, 638}, {639, 639}, {0, 639}, {300, 300}};
    for (const auto& c : cases) {
        // A fresh screen and copy for each case, so that no change is left over from the case
        // before.
        Screen screen;
        std::vector<std::uint8_t> shown = indices_of(screen);
        screen.point(c.left_x, 200, 3);
        screen.point(c.right_x, 201, 3);
        const std::optional<PixelRect> changed = update_shown_rows(screen, 0, 479, shown);
        ASSERT_TRUE(changed.has_value()) << c.left_x;
        EXPECT_EQ(changed->left_x, c.left_x);
        EXPECT_EQ(changed->right_x, c.right_x);
        EXPECT_EQ(changed->top_y, 200);
        EXPECT_EQ(changed->bottom_y, 201);
        EXPECT_EQ(shown, indices_of(screen)) << c.left_x << "-" << c.right_x;
    }
}

TEST(ScreenPixels, AnUpdateLooksOnlyAtTheRowsItIsGiven) {
    Screen screen;
    std::vector<std::uint8_t> shown = indices_of(screen);
    screen.point(5, 300, 12);
    // The range stops one row short of the change. The copy must keep its old index there, or the
    // later call that does include row 300 would find nothing to report.
    EXPECT_FALSE(update_shown_rows(screen, 0, 299, shown).has_value());
    EXPECT_EQ(shown[300 * kScreenWidth + 5], 0);
    EXPECT_FALSE(update_shown_rows(screen, 400, 900, shown).has_value()) << "clipped to the screen";
    EXPECT_TRUE(update_shown_rows(screen, 300, 300, shown).has_value());
    // No row of this range is on the screen, so clipping leaves nothing to compare.
    EXPECT_FALSE(update_shown_rows(screen, -5, -1, shown).has_value());
}

}  // namespace
}  // namespace rivo

namespace rivo {
namespace {

// A window surface with a border of pixels that must stay as they were.
struct Surface {
    int width, height;
    std::vector<std::uint32_t> pixels;
    // By default each row in memory is three pixels longer than the surface is wide, so painting
    // that steps by width instead of pitch lands in the wrong place.
    Surface(int w, int h, int pitch_extra = 3)
        : width(w),
          height(h),
          pixels(static_cast<std::size_t>(w + pitch_extra) * static_cast<std::size_t>(h),
                 0xDEADBEEF) {}
    // Exact, because the constructor sizes the vector as (w + pitch_extra) * h; the height must
    // not be zero. The unit is pixels, not bytes.
    std::size_t pitch() const { return pixels.size() / static_cast<std::size_t>(height); }
    // The target points into this surface's vector, so the surface must outlive it.
    PixelTarget target() { return {pixels.data(), pitch(), width, height}; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * pitch() + static_cast<std::size_t>(x)];
    }
};

// Each screen pixel of the rectangle is a square of scale x scale target pixels of its colour,
// the screen's corner at (left, top); every other target pixel is as it was. Nearest-neighbour
// scaling at a whole scale is exactly that, so the window shows the same pixels it did through
// SDL's scaled blit.
TEST(ScreenPixels, PaintingAtAWholeScaleMakesEachPixelASquare) {
    Screen screen;
    // Sixteen slanting lines, one per colour, put all the indices on the screen; the last runs
    // from row 450 to row 479.
    for (int i = 0; i < 16; ++i) screen.line(0, i * 30, 639, i * 30 + 29, i);
    screen.set_colour(15);
    // With cells of 8 by 16 pixels, row 21 and column 60 start at x 59 * 8 = 472 and y 20 * 16 =
    // 320. Three characters reach 495,335, which is the small rectangle in the cases below.
    screen.locate(21, 60);
    screen.print("S1:");
    std::array<std::uint32_t, 16> colours{};
    // Sixteen distinct values, from 0x01000000 to 0x1000000F, none equal to the surface's filler.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = 0x01000000u * (i + 1) + i;
    const struct {
        int scale, left, top;
        PixelRect rect;
    } cases[] = {
        {1, 0, 0, {0, 0, 639, 479}},      {1, 5, 2, {472, 320, 495, 335}},
        {2, 0, 60, {472, 320, 495, 335}}, {2, 0, 0, {0, 0, 639, 479}},
        {3, 40, 0, {0, 470, 639, 479}},   {3, 40, 0, {639, 0, 639, 0}},
        {4, 3, 7, {100, 100, 137, 111}},
    };
    for (const auto& c : cases) {
        // Leaves the offset free on both sides and one pixel more. Scale 3 at left 40 gives 1920 +
        // 80 + 1 = 2001 columns, so there are always pixels beyond the picture to check.
        Surface surface(640 * c.scale + 2 * c.left + 1, 480 * c.scale + 2 * c.top + 1);
        ASSERT_TRUE(
            paint_scaled(screen, colours, c.rect, c.scale, c.left, c.top, surface.target()));
        int wrong = 0;
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                // Integer division rounds towards zero, so -1 / 3 would give column 0; pixels
                // before the corner are mapped to -1 instead.
                const int sx = x - c.left < 0 ? -1 : (x - c.left) / c.scale;
                const int sy = y - c.top < 0 ? -1 : (y - c.top) / c.scale;
                const bool inside = sx >= c.rect.left_x && sx <= c.rect.right_x &&
                                    sy >= c.rect.top_y && sy <= c.rect.bottom_y && x >= c.left &&
                                    y >= c.top;
                // The screen is read only inside the rectangle, as sx and sy can be off the screen
                // elsewhere.
                const std::uint32_t expected =
                    inside ? colours[static_cast<std::size_t>(screen.pixel(sx, sy))] : 0xDEADBEEF;
                // The counter goes up only on a mismatch. The first three are reported one by one,
                // and the check after the loops gives the total.
                if (surface.at(x, y) != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "scale " << c.scale << " at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << c.scale;
    }
}

TEST(ScreenPixels, PaintingThatWouldLeaveTheTargetPaintsNothing) {
    Screen screen;
    const std::array<std::uint32_t, 16> colours = palette_argb(screen);
    // Exactly twice 640 by 480, so scale 2 at the corner just fits and the same call moved by one
    // pixel does not.
    Surface surface(1280, 960);
    const PixelRect whole{0, 0, 639, 479};
    EXPECT_TRUE(paint_scaled(screen, colours, whole, 2, 0, 0, surface.target()));
    Surface fresh(1280, 960);
    const struct {
        const char* what;
        PixelRect rect;
        int scale, left, top;
    } cases[] = {
        {"one column too far right", whole, 2, 1, 0},
        {"one row too far down", whole, 2, 0, 1},
        {"too big a scale", whole, 3, 0, 0},
        {"no scale", whole, 0, 0, 0},
        {"a corner left of the target", whole, 1, -1, 0},
        {"a rectangle off the screen", {600, 0, 640, 10}, 1, 0, 0},
        {"corners the wrong way round", {10, 10, 9, 10}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(paint_scaled(screen, colours, c.rect, c.scale, c.left, c.top, fresh.target()))
            << c.what;
    }
    // Compares the whole vectors, so the extra pixels at the end of each row count too.
    EXPECT_EQ(fresh.pixels, Surface(1280, 960).pixels) << "nothing painted";
    PixelTarget narrow_pitch = fresh.target();
    narrow_pitch.pitch_pixels = 1279;
    EXPECT_FALSE(paint_scaled(screen, colours, whole, 2, 0, 0, narrow_pitch))
        << "rows closer together than the target is wide";
}

}  // namespace
}  // namespace rivo

namespace rivo {
namespace {

TEST(ScreenPixels, ASmallChangeIsSentAsItsRectangleALargeOneAsItsRows) {
    // Rows 10 to 12 join because they are adjacent and have the same columns. Row 15 has the
    // columns of row 13 but starts anew, since row 14 is absent.
    const std::vector<RowSpan> rows = {
        {10, 4, 9},     {11, 4, 9}, {12, 4, 9},  // one rectangle of three rows
        {13, 4, 8},                              // other columns
        {15, 4, 8},                              // not the next row
        {16, 600, 630},
    };
    // Bounds the rows above: 627 columns by 7 rows, 4389 pixels, which is the limit used in the
    // second call below.
    const PixelRect changed{4, 10, 630, 16};
    const auto as_text = [](const std::vector<PixelRect>& rects) {
        std::string text;
        for (const PixelRect& r : rects) {
            text += std::to_string(r.left_x) + "," + std::to_string(r.top_y) + "-" +
                    std::to_string(r.right_x) + "," + std::to_string(r.bottom_y) + " ";
        }
        return text;
    };
    EXPECT_EQ(as_text(rectangles_to_send(changed, rows, 0)),
              "4,10-9,12 4,13-8,13 4,15-8,15 600,16-630,16 ");
    EXPECT_EQ(as_text(rectangles_to_send(changed, rows, 627 * 7)), "4,10-630,16 ")
        << "no larger than the limit: the rectangle";
    EXPECT_EQ(as_text(rectangles_to_send(changed, {}, 0)), "4,10-630,16 ")
        << "no rows named (a whole redraw): the rectangle";
}

}  // namespace
}  // namespace rivo
