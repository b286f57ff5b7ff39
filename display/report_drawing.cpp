#include "display/report_drawing.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/failure.hpp"
#include "base/text.hpp"
#include "decode/number_forms.hpp"
#include "decode/status_decoder.hpp"
#include "decode/status_fields.hpp"
#include "display/chart_layout.hpp"
#include "display/panel_position.hpp"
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

std::string field_at(const State& s, const receiver::Field& field) {
    return receiver::field_text(s.reply_buffer, field);
}

}  // namespace

void remember_cursor(const Screen& screen, State& s) {
    s.saved_row = to_single(screen.cursor_row());
    s.saved_column = to_single(screen.cursor_column());
}

void restore_cursor(Screen& screen, const State& s) {
    screen.locate(saved_position(s.saved_row), saved_position(s.saved_column));
}

void print_pps(Screen& screen, const State& s) {
    screen.set_colour(colour::kPhase);
    print_at(screen, 24, 5, pps_panel_text(s.smoothed_pps));
}

void put_pps_point(Screen& screen, const State& s) {
    screen.point(s.chart_column, chart::kPhaseZeroRow - chart::kPhasePixelsPerNs * s.smoothed_pps,
                 colour::kPhase);
}

bool pps_beyond_fine_scale(const State& s) {
    return std::fabs(s.smoothed_pps) > chart::kCompressedAboveNs &&
           rounded_column_is_even(s.chart_column);
}

void put_compressed_pps_point(Screen& screen, const State& s) {
    screen.point(s.chart_column,
                 chart::kPhaseZeroRow - s.smoothed_pps / chart::kCompressedNsPerPixel,
                 colour::kCompressedPhase);
}

void use_status_colour(Screen& screen, const State& s) {
    screen.set_colour(colour::kStatus);
    if (s.status_code < receiver::kLockedCode) screen.set_colour(colour::kAlarm);
}

void print_status(Screen& screen, const State& s) {
    print_at(screen, 22, 61, "STATUS: " + number_form(s.status_code) + s.status_word);
}

bool lock_mark_due(const State& s) {
    return s.status_code < receiver::kLockedCode && s.chart_column > chart::kLockMarksFromColumn;
}

void put_lock_mark(Screen& screen, const State& s) {
    screen.line(s.chart_column, chart::kLockMarkTop, s.chart_column,
                chart::kLockMarkBase - s.status_code, colour::kAlarm);
}

void use_track_colour(Screen& screen) {
    screen.set_colour(colour::kTrack);
}

void print_track(Screen& screen, const State& s) {
    print_at(screen, 25, 5, "TRACK: " + s.track_text);
}

void print_view(Screen& screen, const State& s) {
    screen.set_colour(colour::kView);
    print_at(screen, 26, 5, "VIEW:  " + s.view_text);
}

void put_satellite_bar(Screen& screen, const State& s) {
    const double track = s.smoothed_track;
    const double view = s.smoothed_view;
    constexpr double kBase = chart::kCountsBaseRow;
    constexpr double kPixels = chart::kCountPixels;
    screen.line(s.chart_column, kBase - 1 - kPixels * track, s.chart_column,
                kBase - 1 - kPixels * (track + view), colour::kView);
    screen.line(s.chart_column, kBase - kPixels * track, s.chart_column, kBase, colour::kTrack);
}

void print_efc(Screen& screen, const State& s) {
    screen.set_colour(colour::kEfc);
    print_at(screen, 27, 5, "EFC:   " + s.efc_text);
}

void put_efc_fine_point(Screen& screen, const State& s) {
    screen.point(s.chart_column, chart::kEfcFineBaseRow - efc_fine_bits(s.efc_value), colour::kEfc);
}

bool efc_coarse_column(const State& s) {
    return !rounded_column_is_even(s.chart_column);
}

void put_efc_coarse_point(Screen& screen, const State& s) {
    screen.point(s.chart_column, chart::kEfcZeroRow - s.efc_value / chart::kEfcUnitsPerPixel,
                 colour::kEfc);
}

// The receiver time's cut holds the carriage return ending its line, which the print turns
// into a move to the start of the next row.
void print_position(Screen& screen, const State& s) {
    using namespace receiver::field;
    screen.set_colour(colour::kPosition);
    using panel::kPositionColumn, panel::kPositionRow;
    print_at(screen, kPositionRow, kPositionColumn, "LAT:   " + field_at(s, kLatitude));
    print_at(screen, kPositionRow + 1, kPositionColumn, "LON:   " + field_at(s, kLongitude));
    print_at(screen, kPositionRow + 2, kPositionColumn, "ALT:   " + field_at(s, kAltitude));
    print_at(screen, 22, 30,
             slice(s.reply_buffer, status_field::kReceiverTimeCut.position,
                   status_field::kReceiverTimeCut.length));
    print_at(screen, 28, 50, field_at(s, kUptime));
    print_at(screen, 27, 50, "POS:   " + field_at(s, kPositionMode));
}

void print_health(Screen& screen, const State& s) {
    screen.set_colour(colour::kRawLine);
    print_at(screen, 29, 2, field_at(s, receiver::field::kHealth));
}

}  // namespace rivo
