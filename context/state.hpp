#pragma once

#include <string>

#include "screen/screen.hpp"

namespace rivo {

// The monitor's one record of values, alive from start-up to exit. Numbers are stored in
// single precision, flags included; arithmetic on them is done in double and stored through
// to_single. Strings are byte strings.
struct State {
    // Settings file
    std::string port_name;
    std::string line_speed;
    float update_interval = 0;  // seconds; never below 12 once start-up has clamped it
    float character_delay = 0;  // seconds of pause after each transmitted character
    std::string spare_field;    // the fifth field: read, never used

    // Poll scheduler and dispatch
    float chart_column = 0;    // x of the next chart points
    float reply_complete = 0;  // 0 while a received reply is being handled, else 1
    float chart_wrapped = 0;   // 1 once the chart column wrapped from 639 to 3
    float query_toggle = 0;    // 1 after the EFC query was sent, 0 after the status query

    // Receiver link
    std::string command_text;        // the command the sender transmits
    std::string received_character;  // the character reply gathering took last
    std::string reply_buffer;        // what arrived since the last dispatch, line feeds left out
    std::string efc_text;            // at most 6 characters, from the last EFC answer

    // Command sender working values, shared by every call (the sender is not re-entrant)
    float sender_count = 0;        // characters in the command being sent
    float sender_index = 0;        // the character to send next, counted from 1
    float sender_pause_start = 0;  // when this character's pause began, seconds since midnight
    std::string sender_time_text;  // the time of day at the last look for tick marks, "HH:MM:SS"

    // Keyboard
    std::string last_key;  // the key the main loop read last; empty when none was waiting

    // Layout
    float sky_centre_x = 0, sky_centre_y = 0;  // (325, 402) after start-up
    float bar_corner_x = 0, bar_corner_y = 0;  // (198, 442) after start-up

    // Status decoder: smoothed values kept from report to report
    float smoothed_pps = 0;
    float smoothed_track = 0;
    float smoothed_view = 0;

    // Values of the latest report
    std::string pps_text;
    float raw_pps = 0;
    float status_code = 0;
    std::string status_word;
    std::string track_text, view_text;
    double track_count = 0, view_count = 0;  // their values, read once as they enter the smoothing
    float efc_value = 0;

    // Pixel blocks of the chart scroll: the clean strip captured with the frame, and scratch
    PixelBlock clean_strip;
    PixelBlock scroll_buffer;

    // Cursor saved by the status update
    float saved_row = 0, saved_column = 0;
};

}  // namespace rivo
