#include "display/screen_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/chart_scroll.hpp"
#include "tests/display/expect_text.hpp"
#include "tests/support/display_monitor.hpp"

namespace rivo {
namespace {

using testing::DisplayMonitor;
using testing::expect_texts;

class ScreenFrame : public ::testing::Test {
  protected:
    void SetUp() override { draw_screen_frame(d.m); }
    DisplayMonitor d;
};

TEST_F(ScreenFrame, PaintsBoxesBorderSeparatorGridAndScaleTicks) {
    const struct {
        int x, y, colour;
    } pixels[] = {
        {5, 28, 7},    {3, 28, 1},    {3, 128, 7},   {4, 128, 1},   {197, 402, 2}, {198, 402, 0},
        {0, 0, 7},     {639, 305, 7}, {2, 100, 7},   {3, 2, 1},     {636, 300, 1}, {637, 300, 7},
        {3, 301, 7},   {100, 256, 7}, {639, 256, 7}, {320, 306, 0}, {600, 354, 0}, {0, 355, 7},
        {639, 479, 7}, {3, 360, 0},   {636, 475, 0}, {636, 476, 7}, {194, 362, 2}, {197, 442, 2},
        {193, 442, 0}, {100, 1, 7},   {100, 2, 1},
    };
    for (const auto& p : pixels) {
        EXPECT_EQ(d.screen.pixel(p.x, p.y), p.colour) << "pixel (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(ScreenFrame, DotsRowsTwentyEightAndTwoTwentyEightEveryFourthPixelAndRow128EveryOther) {
    for (int x = 0; x < kScreenWidth; ++x) {
        const bool quarter_dot = x % 4 == 1 && x <= 637;
        if (quarter_dot) {
            EXPECT_EQ(d.screen.pixel(x, 28), 7) << x;
            EXPECT_EQ(d.screen.pixel(x, 228), 7) << x;
        }
        if (x >= 3 && x <= 636) {
            EXPECT_EQ(d.screen.pixel(x, 128) == 7, x % 2 == 1) << x;
            EXPECT_EQ(d.screen.pixel(x, 228) == 7, quarter_dot) << x;
        }
    }
}

TEST_F(ScreenFrame, PrintsLabelsTitleAndCreditInTheirColours) {
    expect_texts(d.screen, {
                               {2, 2, "+100ns", 9},
                               {8, 2, "+50ns", 9},
                               {14, 2, "0", 9},
                               {2, 76, "+50k", 14},
                               {8, 79, "0", 14},
                               {14, 76, "-50k", 14},
                               {28, 23, "20", 2},
                               {24, 23, "50", 2},
                               {21, 5, "OKA RIVO-A STATUS        ORBWATCH V1.2", 7},
                           });
    const std::string credit = d.screen.row_text(22).substr(4, 20);
    EXPECT_NE(credit.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(d.screen.cell_colour(22, 5), 7);
    EXPECT_EQ(d.screen.row_text(22).substr(24), std::string(56, ' '));
    EXPECT_EQ(d.screen.colour(), 15);
}

TEST_F(ScreenFrame, CapturesTheCleanStripOfTheChartBox) {
    const PixelBlock& strip = d.m.state.clean_strip;
    ASSERT_EQ(strip.width, 10);
    ASSERT_EQ(strip.height, 311);
    for (int row = 0; row < strip.height; ++row) {
        for (int column = 0; column < strip.width; ++column) {
            EXPECT_EQ(strip.pixels[static_cast<std::size_t>(row * 10 + column)],
                      d.screen.pixel(103 + column, 1 + row));
        }
    }
}

std::vector<int> snapshot(const Screen& screen) {
    std::vector<int> pixels;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(screen.pixel(x, y));
    }
    return pixels;
}

int at(const std::vector<int>& pixels, int x, int y) {
    return pixels[y * kScreenWidth + x];
}

TEST_F(ScreenFrame, ScrollMovesTheChartTenPixelsLeftAndPutsTheCleanStripBehind) {
    // Traces, tick marks and bars of earlier updates, in the moved band and beside it.
    for (int x = 3; x <= 639; x += 7) d.screen.point(x, (x * 13) % 300 + 5, 9);
    d.screen.line(300, 250, 300, 256, 15);
    d.screen.line(140, 280, 140, 300, 2);
    d.screen.point(632, 200, 12);
    d.screen.point(1, 100, 12);
    for (int x = 633; x <= 636; ++x) d.screen.point(x, 150, 12);
    d.screen.point(400, 320, 12);  // below the band: rows 312 and on never move
    d.screen.point(400, 0, 12);    // row 0 never moves either
    const std::vector<int> before = snapshot(d.screen);
    d.m.state.chart_column = 632.25f;

    chart_scroll(d.m);

    EXPECT_EQ(d.m.state.chart_column, 622);
    EXPECT_EQ(d.screen.pixel(622, 200), 12);
    EXPECT_EQ(d.screen.pixel(632, 200), 1);
    const PixelBlock& strip = d.m.state.clean_strip;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            int expected = at(before, x, y);
            if (y >= 1 && y <= 311 && x >= 3 && x <= 622) expected = at(before, x + 10, y);
            if (y >= 1 && y <= 311 && x >= 623 && x <= 632) {
                expected = strip.pixels[static_cast<std::size_t>((y - 1) * 10 + (x - 623))];
            }
            ASSERT_EQ(d.screen.pixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(ScreenFrame, AfterOneScrollTheGridDotsShiftPhaseOnlyInTheMovedPart) {
    chart_scroll(d.m);
    for (int x = 3; x <= 632; ++x) {
        const bool dot = x <= 622 ? x % 4 == 3 : x % 4 == 1;
        EXPECT_EQ(d.screen.pixel(x, 28) == 7, dot) << x;
        EXPECT_EQ(d.screen.pixel(x, 228) == 7, dot) << x;
        EXPECT_EQ(d.screen.pixel(x, 128) == 7, x % 2 == 1) << x;
    }
    for (int x = 633; x <= 636; ++x) EXPECT_EQ(d.screen.pixel(x, 128) == 7, x % 2 == 1) << x;
}

}  // namespace
}  // namespace rivo
