#pragma once

#include <string>
#include <string_view>

#include "context/state.hpp"
#include "receiver/status_layout.hpp"

// Turns the receiver's status screen into the values the panel and the charts show, and keeps
// the smoothed values from one report to the next. Every field is read at its fixed position
// (receiver/status_layout.hpp); nothing is searched for, and a short or foreign reply simply
// gives short or empty fields, which read as 0.
namespace rivo {

// The 1PPS slice with one trailing "n" and then at most two trailing spaces removed.
std::string trimmed_pps_text(std::string_view pps_slice);

// One smoothing step of the 1PPS offset at the given chart column: below column 8 the weight
// of the new value is 1 / (2 * column), so the first chart pixels average from scratch; from
// column 8 on it is 1 / 64. Fails with "Division by zero" at column 0.
double smoothed_pps_after(double smoothed_ns, double raw_ns, double chart_column);

// One smoothing step of a satellite count: the new count weighs one third.
double smoothed_count_after(double smoothed, double count);

// The lock state's code (0 waiting, 1 power-up, 2 holdover, 3 recovering, 4 locked) and word.
using LockState = receiver::LockState;

// The lock state from the four marker rows (">>" marks the current one); when several rows carry
// the mark the last of them (the smallest code) decides, and a row shorter than two characters
// never matches.
LockState decode_lock_state(std::string_view reply);

// The low eight bits, in two's complement, of the EFC value rounded to a whole number
// (half to even): -1 gives 255, 256 gives 0. Fails with "Overflow" when the rounded value
// lies outside the 32-bit signed range.
int efc_fine_bits(double efc_value);

// The decoder operations of one status update. Each reads the reply buffer (or the EFC text)
// of the state and stores its results there, rounded to single precision.
void decode_pps(State& state);         // pps_text, raw_pps, smoothed_pps
void decode_lock_state(State& state);  // status_code, status_word
void decode_track(State& state);       // track_text, track_count, smoothed_track
void decode_view(State& state);        // view_text, view_count, smoothed_view
void decode_efc(State& state);         // efc_value

}  // namespace rivo
