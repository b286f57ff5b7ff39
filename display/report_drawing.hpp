#pragma once

#include "context/state.hpp"
#include "screen/screen.hpp"

namespace rivo {

// What one status report puts on the screen, piece by piece: the panel's texts and this
// report's points on the strip charts at the chart column, from the values the decoder left in
// the state. Each function is the body of one step of the status screen's handling
// (core/status_report), which decides their order; none decodes or runs a check point.

// The cursor, kept to be put back once the report is drawn.
void remember_cursor(const Screen& screen, State& s);
void restore_cursor(Screen& screen, const State& s);

// The smoothed 1PPS offset in the panel, and its point on the phase chart, 2 pixels per ns
// around row 228.
void print_pps(Screen& screen, const State& s);
void put_pps_point(Screen& screen, const State& s);
// Beyond 20 ns either way, also a point on the compressed scale (1 pixel per 5 ns), on even
// columns only: the odd ones belong to the EFC trace.
bool pps_beyond_fine_scale(const State& s);
void put_compressed_pps_point(Screen& screen, const State& s);

// The status line, in the alarm colour for a state below locked; below locked, a mark on the
// lock-state chart, 5 - code pixels long from row 258 down (none in the first columns).
void use_status_colour(Screen& screen, const State& s);
void print_status(Screen& screen, const State& s);
bool lock_mark_due(const State& s);
void put_lock_mark(Screen& screen, const State& s);

// The satellite counts in the panel (tracked in its colour, chosen before the count is
// decoded; in view) and the count chart's stacked bar: tracked from row 300 up, the rest in
// view above them.
void use_track_colour(Screen& screen);
void print_track(Screen& screen, const State& s);
void print_view(Screen& screen, const State& s);
void put_satellite_bar(Screen& screen, const State& s);

// The text of the last EFC answer in the panel, the fine point of its value (the low bits,
// above row 256) and, on odd columns, its coarse point (500 units per pixel around row 128).
void print_efc(Screen& screen, const State& s);
void put_efc_fine_point(Screen& screen, const State& s);
bool efc_coarse_column(const State& s);
void put_efc_coarse_point(Screen& screen, const State& s);

// The position lines, the receiver time and the uptime, cut from the status screen in the
// reply buffer; and the health line as it stands, on the bottom row.
void print_position(Screen& screen, const State& s);
void print_health(Screen& screen, const State& s);

}  // namespace rivo
