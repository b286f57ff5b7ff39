#include "display/status_update.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "display/chart_layout.hpp"
#include "display/chart_scroll.hpp"
#include "display/panel_position.hpp"
#include "decode/number_forms.hpp"
#include "decode/report_handoff.hpp"
#include "display/sky_plot.hpp"
#include "decode/status_decoder.hpp"
#include "decode/status_fields.hpp"
#include "base/failure.hpp"
#include "base/text.hpp"
#include "host/trace.hpp"
#include "receiver/status_layout.hpp"

namespace rivo {

namespace {

// The panel prints each chart's value in its trace's colour (display/chart_layout.hpp); these
// are the panel's own.
namespace colour {
using namespace chart::colour;
constexpr int kStatus = 7;
constexpr int kPosition = 15;
constexpr int kRawLine = 7;
}  // namespace colour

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
    const auto field_at = [&](const receiver::Field& field) {
        return receiver::field_text(s.reply_buffer, field);
    };

    // Keep the cursor where it stands, to put it back when the report is drawn.
    m.flow.step([&] {
        s.saved_row = to_single(screen.cursor_row());
        s.saved_column = to_single(screen.cursor_column());
    });
    // Decode the 1PPS offset and smooth it.
    m.flow.step([&] { decode_pps(s); });
    // The smoothed 1PPS offset in the panel.
    m.flow.step([&] {
        screen.set_colour(colour::kPhase);
        print_at(screen, 24, 5, pps_panel_text(s.smoothed_pps));
    });
    // Its point on the phase chart, 2 pixels per ns around row 228.
    m.flow.step([&] {
        screen.point(s.chart_column,
                     chart::kPhaseZeroRow - chart::kPhasePixelsPerNs * s.smoothed_pps,
                     colour::kPhase);
    });
    // Beyond 20 ns either way, also a point on the compressed scale (1 pixel per 5 ns), on
    // even columns only: the odd ones belong to the EFC trace.
    m.flow.step_if(
        [&] {
            return std::fabs(s.smoothed_pps) > chart::kCompressedAboveNs &&
                   rounded_column_is_even(s.chart_column);
        },
        [&] {
            screen.point(s.chart_column,
                         chart::kPhaseZeroRow - s.smoothed_pps / chart::kCompressedNsPerPixel,
                         colour::kCompressedPhase);
        });
    // Decode the lock state: its code and word.
    m.flow.step([&] { decode_lock_state(s); });
    // The status line's colour: the alarm colour for a state below locked.
    m.flow.step([&] {
        screen.set_colour(colour::kStatus);
        if (s.status_code < receiver::kLockedCode) screen.set_colour(colour::kAlarm);
    });
    // The status line.
    m.flow.step(
        [&] { print_at(screen, 22, 61, "STATUS: " + number_form(s.status_code) + s.status_word); });
    // Below locked, a mark on the lock-state chart, 5 - code pixels long from row 258 down
    // (none in the first columns).
    m.flow.step_if(
        [&] {
            return s.status_code < receiver::kLockedCode &&
                   s.chart_column > chart::kLockMarksFromColumn;
        },
        [&] {
            screen.line(s.chart_column, chart::kLockMarkTop, s.chart_column,
                        chart::kLockMarkBase - s.status_code, colour::kAlarm);
        });
    // Decode and print the number of satellites tracked.
    m.flow.step([&] {
        screen.set_colour(colour::kTrack);
        decode_track(s);
        print_at(screen, 25, 5, "TRACK: " + s.track_text);
    });
    // Decode and print the number of satellites in view.
    m.flow.step([&] {
        decode_view(s);
        screen.set_colour(colour::kView);
        print_at(screen, 26, 5, "VIEW:  " + s.view_text);
    });
    // The satellite-count chart: one stacked bar, tracked satellites from row 300 up, the rest
    // in view above them.
    m.flow.step([&] {
        const double track = s.smoothed_track;
        const double view = s.smoothed_view;
        constexpr double kBase = chart::kCountsBaseRow;
        constexpr double kPixels = chart::kCountPixels;
        screen.line(s.chart_column, kBase - 1 - kPixels * track, s.chart_column,
                    kBase - 1 - kPixels * (track + view), colour::kView);
        screen.line(s.chart_column, kBase - kPixels * track, s.chart_column, kBase, colour::kTrack);
    });
    // The EFC text of the last EFC answer in the panel.
    m.flow.step([&] {
        screen.set_colour(colour::kEfc);
        print_at(screen, 27, 5, "EFC:   " + s.efc_text);
    });
    // Decode the EFC value from that text.
    m.flow.step([&] { decode_efc(s); });
    // Its fine point: the low bits of the value, above row 256.
    m.flow.step([&] {
        screen.point(s.chart_column, chart::kEfcFineBaseRow - efc_fine_bits(s.efc_value),
                     colour::kEfc);
    });
    // On odd columns, its coarse point: 500 units per pixel around row 128.
    m.flow.step_if([&] { return !rounded_column_is_even(s.chart_column); },
                   [&] {
                       screen.point(s.chart_column,
                                    chart::kEfcZeroRow - s.efc_value / chart::kEfcUnitsPerPixel,
                                    colour::kEfc);
                   });
    // The position lines, the receiver time and the uptime, cut from the status screen. The
    // receiver time's cut holds the carriage return ending its line, which the print turns
    // into a move to the start of the next row.
    m.flow.step([&] {
        using namespace receiver::field;
        screen.set_colour(colour::kPosition);
        using panel::kPositionColumn, panel::kPositionRow;
        print_at(screen, kPositionRow, kPositionColumn, "LAT:   " + field_at(kLatitude));
        print_at(screen, kPositionRow + 1, kPositionColumn, "LON:   " + field_at(kLongitude));
        print_at(screen, kPositionRow + 2, kPositionColumn, "ALT:   " + field_at(kAltitude));
        print_at(screen, 22, 30,
                 slice(s.reply_buffer, status_field::kReceiverTimeCut.position,
                       status_field::kReceiverTimeCut.length));
        print_at(screen, 28, 50, field_at(kUptime));
        print_at(screen, 27, 50, "POS:   " + field_at(kPositionMode));
    });
    // The health line as it stands, on the bottom row.
    m.flow.step([&] {
        screen.set_colour(colour::kRawLine);
        print_at(screen, 29, 2, field_at(receiver::field::kHealth));
    });
    // The cursor back where it stood.
    m.flow.step(
        [&] { screen.locate(saved_position(s.saved_row), saved_position(s.saved_column)); });
    // The sky plot and the signal bars.
    m.flow.step([&] { sky_plot_update(m); });
    // Scroll the charts once the column has passed their right end.
    m.flow.step_if([&] { return s.chart_column > chart::kScrollAbove; }, [&] { chart_scroll(m); });
    // The reply is handled: the scheduler may send again.
    m.flow.step([&] { s.reply_complete = to_single(1); });
    // No check point here: handing the report over must not move the flow's timing.
    hand_over_report(m);
    RIVO_TRACE_MARK("status update drawn");
}

}  // namespace rivo
