#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/status_report.hpp"
#include "tests/display/expect_text.hpp"
#include "tests/support/display_monitor.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

using testing::DisplayMonitor;
using testing::expect_texts;
using testing::StatusScreenText;
using testing::typical_status_screen;

// The rows of one pixel column, between top and bottom, that hold the colour.
std::set<int> rows_in_colour(const Screen& screen, int x, int colour, int top = 0,
                             int bottom = kScreenHeight - 1) {
    std::set<int> rows;
    for (int y = top; y <= bottom; ++y) {
        if (screen.pixel(x, y) == colour) rows.insert(y);
    }
    return rows;
}

std::set<int> row_range(int first, int last) {
    std::set<int> rows;
    for (int y = first; y <= last; ++y) rows.insert(y);
    return rows;
}

class StatusUpdate : public ::testing::Test {
  protected:
    void run(const StatusScreenText& screen) {
        d.m.state.reply_buffer = screen.text();
        status_report(d.m);
    }
    std::string text_at(int row, int column, std::size_t length) const {
        return d.screen.row_text(row).substr(static_cast<std::size_t>(column - 1), length);
    }

    DisplayMonitor d;
};

TEST_F(StatusUpdate, PanelShowsEveryFieldAtItsPlaceAndColour) {
    d.m.state.efc_text = "21234";
    d.m.state.smoothed_pps = 5;
    d.m.state.chart_column = 100;
    run(typical_status_screen());

    expect_texts(
        d.screen,
        {
            {24, 5, "1PPS:     5.0 ns", 9},
            {22, 61, "STATUS:  4 LOCKED ", 7},
            {25, 5, "TRACK:   8", 2},
            {26, 5, "VIEW:   11", 10},
            {27, 5, "EFC:   21234", 14},
            {24, 50, "LAT:   N  45:30:15.250 ", 15},
            {25, 50, "LON:   E  10:20:40.500 ", 15},
            {26, 50, "ALT:      411.32 m (MSL) ", 15},
            {27, 50, "POS:   Hold          OK", 15},
            {22, 30, "2026-12-21 12:00:00 UTC", 15},  // up to the carriage return
            {23, 1, "A", 15},                         // the first character of status line 13
            {28, 50, "Antenna ok   12:00:00 UT", 15},
            {29, 2, "Checks: supply ok   oven ok   oscillator ok   steering ok   receiver ok      ",
             7},
        });
    EXPECT_EQ(d.screen.cell_char(22, 53), ' ');  // the carriage return paints nothing
    EXPECT_EQ(d.screen.colour(), 7);             // left by the raw line
    EXPECT_EQ(d.m.state.reply_complete, 1);
}

TEST_F(StatusUpdate, LockStatesBelowLockedPrintInRedAndWaitReachesColumn79) {
    const struct {
        int marker_row;  // -1 for none
        std::string status;
        int colour;
    } cases[] = {
        {-1, "STATUS:  0 WAIT    ", 12},
        {3, "STATUS:  1 PWR UP ", 12},
        {1, "STATUS:  3 RECOVER", 12},
        {0, "STATUS:  4 LOCKED ", 7},
    };
    for (const auto& c : cases) {
        StatusScreenText screen;
        if (c.marker_row >= 0) screen.marker(c.marker_row);
        run(screen);
        EXPECT_EQ(text_at(22, 61, c.status.size()), c.status);
        EXPECT_EQ(d.screen.cell_colour(22, 61), c.colour) << c.status;
    }
}

TEST_F(StatusUpdate, CursorIsBackWhereItWasAndTheFlagIsSet) {
    const struct { int row, column; } cursors[] = {{1, 1}, {21, 60}, {29, 80}, {12, 33}};
    for (const auto& cursor : cursors) {
        d.m.state.reply_complete = 0;
        d.screen.locate(cursor.row, cursor.column);
        run(typical_status_screen());
        EXPECT_EQ(d.screen.cursor_row(), cursor.row);
        EXPECT_EQ(d.screen.cursor_column(), cursor.column);
        EXPECT_EQ(d.m.state.reply_complete, 1);
    }
}

struct PhaseCase {
    float chart_column;
    float smoothed_before;  // the raw offset equals it, so the smoothed value barely moves
    const char* pps_slice;
    int x, phase_y;
    int compressed_y;  // -1: no compressed point
};

TEST_F(StatusUpdate, PhasePointsFollowTheSmoothedOffsetAndCompressedOnesTakeEvenColumns) {
    const PhaseCase cases[] = {
        {10, 12.34f, "12.3", 10, 203, -1},   // 203.32
        {10, -20, " -20", 10, 268, -1},      // 20 itself does not count
        {10, -20.5f, " -21", 10, 269, 232},  // compressed at 232.1
        {10.5f, 30, "  30", 10, 168, 222},   // 10.5 rounds to the even 10
        {11, 30, "  30", 11, 168, -1},       // odd column
        {11.5f, 30, "  30", 12, 168, 222},   // 11.5 rounds to the even 12
        {9.75f, -40, " -40", 10, 308, 236},  // below the chart area, still drawn
    };
    for (const PhaseCase& c : cases) {
        DisplayMonitor fresh;
        fresh.m.state.chart_column = c.chart_column;
        fresh.m.state.smoothed_pps = c.smoothed_before;
        fresh.m.state.reply_buffer = StatusScreenText().marker(0).pps(c.pps_slice).text();
        status_report(fresh.m);
        EXPECT_EQ(rows_in_colour(fresh.screen, c.x, 9, 0, 315), std::set<int>{c.phase_y})
            << "column " << c.chart_column;
        const std::set<int> compressed =
            c.compressed_y < 0 ? std::set<int>{} : std::set<int>{c.compressed_y};
        EXPECT_EQ(rows_in_colour(fresh.screen, c.x, 7, 0, 315), compressed)
            << "column " << c.chart_column;
    }
}

TEST_F(StatusUpdate, StatusMarksAreFiveMinusCodePixelsLongRightOfColumnFive) {
    const struct {
        int marker_row;
        float chart_column;
        int x;
        std::set<int> rows;
    } cases[] = {
        {-1, 10, 10, row_range(258, 262)},
        {3, 10, 10, row_range(258, 261)},
        {2, 10, 10, row_range(258, 260)},
        {1, 10, 10, row_range(258, 259)},
        {0, 10, 10, {}},
        {1, 5, 5, {}},
        {1, 5.25f, 5, row_range(258, 259)},
    };
    for (const auto& c : cases) {
        DisplayMonitor fresh;
        StatusScreenText screen;
        if (c.marker_row >= 0) screen.marker(c.marker_row);
        fresh.m.state.chart_column = c.chart_column;
        fresh.m.state.reply_buffer = screen.text();
        status_report(fresh.m);
        EXPECT_EQ(rows_in_colour(fresh.screen, c.x, 12, 0, 315), c.rows)
            << "marker row " << c.marker_row << " column " << c.chart_column;
    }
}

TEST_F(StatusUpdate, CountBarsStackTrackedUnderInView) {
    const struct {
        float track, view;  // smoothed before and received, so they stay
        const char *track_text, *view_text;
        std::set<int> view_rows, track_rows;
    } cases[] = {
        {6, 3, "  6", "  3", row_range(281, 287), row_range(288, 300)},
        {0, 0, "  0", "  0", {299}, {300}},
        {12, 12, " 12", " 12", row_range(251, 275), row_range(276, 300)},  // across row 256
    };
    for (const auto& c : cases) {
        DisplayMonitor fresh;
        fresh.m.state.chart_column = 10;
        fresh.m.state.smoothed_track = c.track;
        fresh.m.state.smoothed_view = c.view;
        fresh.m.state.efc_text = "100";  // keeps the fine EFC point off the bars (row 156)
        fresh.m.state.reply_buffer =
            StatusScreenText().marker(0).counts(c.track_text, c.view_text).text();
        status_report(fresh.m);
        EXPECT_EQ(rows_in_colour(fresh.screen, 10, 10, 240, 315), c.view_rows);
        EXPECT_EQ(rows_in_colour(fresh.screen, 10, 2, 240, 315), c.track_rows);
    }
}

TEST_F(StatusUpdate, EfcPointsUseTheLowByteEverywhereAndTheScaledValueOnOddColumns) {
    const struct {
        const char* efc_text;
        float chart_column;
        int x;
        std::set<int> rows;
    } cases[] = {
        {"300", 10, 10, {212}},
        {"300", 11, 11, {212, 127}},
        {"-1", 11, 11, {1, 128}},
        {"0", 11, 11, {256, 128}},
        {"256", 10.75f, 11, {256, 127}},
        {"50000", 11, 11, {176, 28}},
        {"-50000", 9, 9, {80, 228}},
        {"300", 10.5f, 10, {212}},
        // Outside the 32-bit range the fine point's step fails and is skipped alone; the
        // scaled point lies far off the screen.
        {"3E9", 11, 11, {}},
    };
    for (const auto& c : cases) {
        DisplayMonitor fresh;
        fresh.m.state.chart_column = c.chart_column;
        fresh.m.state.efc_text = c.efc_text;
        fresh.m.state.reply_buffer = StatusScreenText().marker(0).text();
        status_report(fresh.m);
        EXPECT_EQ(rows_in_colour(fresh.screen, c.x, 14), c.rows)
            << "EFC " << c.efc_text << " column " << c.chart_column;
        EXPECT_EQ(fresh.m.state.reply_complete, 1);
    }
}

TEST_F(StatusUpdate, AnOverflowingOffsetSkipsItsDecodeStepAlone) {
    d.m.state.chart_column = 100;
    d.m.state.smoothed_pps = 5;
    run(typical_status_screen().pps("9E99"));
    EXPECT_EQ(d.m.state.smoothed_pps, 5);
    EXPECT_EQ(text_at(24, 5, 16), "1PPS:     5.0 ns");
    EXPECT_EQ(text_at(25, 5, 10), "TRACK:   8");
    EXPECT_EQ(d.m.state.reply_complete, 1);
}

TEST_F(StatusUpdate, ChartsScrollOnlyOnceTheColumnHasPassed632) {
    const struct {
        float chart_column;
        float column_after;
        int marker_x_after;
    } cases[] = {{632, 632, 630}, {632.25f, 622, 620}};
    for (const auto& c : cases) {
        DisplayMonitor fresh;
        fresh.screen.point(630, 50, 12);
        fresh.m.state.chart_column = c.chart_column;
        fresh.m.state.reply_buffer = StatusScreenText().marker(0).text();
        status_report(fresh.m);
        EXPECT_EQ(fresh.m.state.chart_column, c.column_after);
        EXPECT_EQ(fresh.screen.pixel(c.marker_x_after, 50), 12) << "column " << c.chart_column;
    }
}

TEST_F(StatusUpdate, AnEmptyReplyDrawsItsPointsAndPrintsEmptyFields) {
    d.m.state.chart_column = 10;
    d.m.state.reply_buffer.clear();
    status_report(d.m);
    EXPECT_EQ(text_at(22, 61, 19), "STATUS:  0 WAIT    ");
    EXPECT_EQ(text_at(25, 5, 10), "TRACK:    ");
    EXPECT_EQ(d.screen.pixel(10, 228), 9);
    EXPECT_EQ(d.m.state.reply_complete, 1);
}

}  // namespace
}  // namespace rivo
