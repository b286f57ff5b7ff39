#include "display/status_update.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "display/number_forms.hpp"
#include "display/report_handoff.hpp"
#include "display/screen_frame.hpp"
#include "display/sky_plot.hpp"
#include "display/status_decoder.hpp"
#include "display/status_fields.hpp"
#include "host/failure.hpp"
#include "host/text.hpp"
#include "host/trace.hpp"

namespace rivo {

namespace {

namespace colour {
constexpr int kPhase = 9;
constexpr int kCompressedPhase = 7;
constexpr int kStatus = 7;
constexpr int kAlarm = 12;  // lock states below "locked"
constexpr int kTrack = 2;
constexpr int kView = 10;
constexpr int kEfc = 14;
constexpr int kPosition = 15;
constexpr int kRawLine = 7;
}  // namespace colour

// Phase trace: 2 pixels per ns with 0 ns on row 228; compressed trace: 1 pixel per 5 ns.
constexpr double kPhaseZeroRow = 228;
constexpr double kCompressedAboveNs = 20;
constexpr double kEfcZeroRow = 128;
constexpr double kEfcUnitsPerPixel = 500;
constexpr double kEfcFineBaseRow = 256;
constexpr double kCountsBaseRow = 300;
constexpr int kLockedCode = 4;
constexpr double kStatusMarksFromColumn = 5;  // marks only right of this column

// The chart column rounded to a whole pixel column; its parity shares the columns between
// the compressed phase trace (even) and the EFC trace (odd).
bool rounded_column_is_even(float chart_column) {
    const auto column = whole_in_range(chart_column, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max());
    if (!column) fail(message::kOverflow);
    return *column % 2 == 0;
}

int saved_position(float value) {
    const auto whole = whole_in_range(value, 1, kTextColumns);
    if (!whole) fail(message::kIllegalFunctionCall);
    return static_cast<int>(*whole);
}

void print_at(Screen& screen, int row, int column, const std::string& text) {
    screen.locate(row, column);
    screen.print(text);
}

}  // namespace

void status_update(Monitor& m) {
    State& s = m.state;
    Screen& screen = m.host.screen;
    const auto slice_at = [&](long long position, long long length) {
        return slice(s.reply_buffer, position, length);
    };

    // 1
    m.flow.step([&] {
        s.saved_row = to_single(screen.cursor_row());
        s.saved_column = to_single(screen.cursor_column());
    });
    // 2
    m.flow.step([&] { decode_pps(s); });
    // 3
    m.flow.step([&] {
        screen.set_colour(colour::kPhase);
        print_at(screen, 24, 5, pps_panel_text(s.smoothed_pps));
    });
    // 4
    m.flow.step([&] {
        screen.point(s.chart_column, kPhaseZeroRow - 2.0 * s.smoothed_pps, colour::kPhase);
    });
    // 5
    m.flow.step_if(
        [&] {
            return std::fabs(s.smoothed_pps) > kCompressedAboveNs &&
                   rounded_column_is_even(s.chart_column);
        },
        [&] {
            screen.point(s.chart_column, kPhaseZeroRow - s.smoothed_pps / 5.0,
                         colour::kCompressedPhase);
        });
    // 6
    m.flow.step([&] { decode_lock_state(s); });
    // 7
    m.flow.step([&] {
        screen.set_colour(colour::kStatus);
        if (s.status_code < kLockedCode) screen.set_colour(colour::kAlarm);
    });
    // 8
    m.flow.step(
        [&] { print_at(screen, 22, 61, "STATUS: " + number_form(s.status_code) + s.status_word); });
    // 9: a mark 5 - code pixels long from row 258 down
    m.flow.step_if(
        [&] { return s.status_code < kLockedCode && s.chart_column > kStatusMarksFromColumn; },
        [&] {
            screen.line(s.chart_column, 258, s.chart_column, 262.0 - s.status_code, colour::kAlarm);
        });
    // 10
    m.flow.step([&] {
        screen.set_colour(colour::kTrack);
        decode_track(s);
        print_at(screen, 25, 5, "TRACK: " + s.track_text);
    });
    // 11
    m.flow.step([&] {
        decode_view(s);
        screen.set_colour(colour::kView);
        print_at(screen, 26, 5, "VIEW:  " + s.view_text);
    });
    // 12: one stacked bar, tracked satellites from row 300 up, the rest in view above them
    m.flow.step([&] {
        const double track = s.smoothed_track;
        const double view = s.smoothed_view;
        screen.line(s.chart_column, kCountsBaseRow - 1 - 2 * track, s.chart_column,
                    kCountsBaseRow - 1 - 2 * (track + view), colour::kView);
        screen.line(s.chart_column, kCountsBaseRow - 2 * track, s.chart_column, kCountsBaseRow,
                    colour::kTrack);
    });
    // 13
    m.flow.step([&] {
        screen.set_colour(colour::kEfc);
        print_at(screen, 27, 5, "EFC:   " + s.efc_text);
    });
    // 14
    m.flow.step([&] { decode_efc(s); });
    // 15
    m.flow.step([&] {
        screen.point(s.chart_column, kEfcFineBaseRow - efc_fine_bits(s.efc_value), colour::kEfc);
    });
    // 16
    m.flow.step_if([&] { return !rounded_column_is_even(s.chart_column); },
                   [&] {
                       screen.point(s.chart_column, kEfcZeroRow - s.efc_value / kEfcUnitsPerPixel,
                                    colour::kEfc);
                   });
    // 17: the 925 slice holds the carriage return ending status line 12, which the print
    // turns into a move to the start of the next row.
    m.flow.step([&] {
        screen.set_colour(colour::kPosition);
        print_at(screen, 24, 50,
                 "LAT:   " + slice_at(status_field::kLatitude, status_field::kCoordinateLength));
        print_at(screen, 25, 50,
                 "LON:   " + slice_at(status_field::kLongitude, status_field::kCoordinateLength));
        print_at(screen, 26, 50,
                 "ALT:   " + slice_at(status_field::kAltitude, status_field::kAltitudeLength));
        print_at(screen, 22, 30, slice_at(status_field::kMaskLine, status_field::kMaskLineLength));
        print_at(screen, 28, 50, slice_at(status_field::kLine24, status_field::kLine24Length));
        print_at(screen, 27, 50,
                 "POS:   " + slice_at(status_field::kPosition, status_field::kCoordinateLength));
    });
    // 18
    m.flow.step([&] {
        screen.set_colour(colour::kRawLine);
        print_at(screen, 29, 2, slice_at(status_field::kLine23, status_field::kLine23Length));
    });
    // 19
    m.flow.step(
        [&] { screen.locate(saved_position(s.saved_row), saved_position(s.saved_column)); });
    // 20
    m.flow.step([&] { sky_plot_update(m); });
    // 21
    m.flow.step_if([&] { return s.chart_column > chart::kScrollAbove; }, [&] { chart_scroll(m); });
    // 22
    m.flow.step([&] { s.reply_complete = to_single(1); });
    // No check point here: handing the report over must not move the flow's timing.
    hand_over_report(m);
    RIVO_TRACE_MARK("status update drawn");
}

}  // namespace rivo
