#pragma once

#include <string>

#include "screen/screen.hpp"

namespace rivo {

// The monitor's one record of values, alive from start-up to exit. Numbers are stored in
// single precision, flags included; arithmetic on them is done in double and stored through
// to_single. Strings are byte strings.
//
// Who writes what: each group below names the routines that write its fields; every other
// routine only reads them, and the outputs (ReportOutput, LoopWatcher) get them read only. A
// field gains a writer only in the folder named here, or this comment changes with it.
struct State {
    // Settings file. Written by start-up (core/monitor_program, from core/settings_file and the
    // command line's settings); the update interval also by the SPEED entry (core/key_commands).
    std::string port_name;
    std::string line_speed;
    float update_interval = 0;  // seconds; never below 12 once start-up has clamped it
    float character_delay = 0;  // seconds of pause after each transmitted character
    std::string spare_field;    // the fifth field: read, never used

    // Poll scheduler and dispatch. The chart column and its wrap: start-up, the poll scheduler
    // (core/poll_scheduler) and the chart scroll (display/chart_scroll, back to its start). The
    // reply-complete flag: start-up, reply dispatch (link/reply_gathering: 0 on a reply, 1 after
    // an EFC answer) and the status report (core/status_report: 1 once drawn). The query
    // toggle: the poll scheduler alone.
    float chart_column = 0;    // x of the next chart points
    float reply_complete = 0;  // 0 while a received reply is being handled, else 1
    float chart_wrapped = 0;   // 1 once the chart column wrapped from 639 to 3
    float query_toggle = 0;    // 1 after the EFC query was sent, 0 after the status query

    // Receiver link. The command text: start-up and the poll scheduler; the received character
    // and the reply buffer: reply gathering and dispatch (link/reply_gathering); the EFC text:
    // dispatch, from an EFC answer.
    std::string command_text;        // the command the sender transmits
    std::string received_character;  // the character reply gathering took last
    std::string reply_buffer;        // what arrived since the last dispatch, line feeds left out
    std::string efc_text;            // at most 6 characters, from the last EFC answer

    // Command sender working values, shared by every call (the sender is not re-entrant). Written
    // by the sender (link/command_sender); the time text by the tick marks it runs
    // (display/tick_marks).
    float sender_count = 0;        // characters in the command being sent
    float sender_index = 0;        // the character to send next, counted from 1
    float sender_pause_start = 0;  // when this character's pause began, seconds since midnight
    std::string sender_time_text;  // the time of day at the last look for tick marks, "HH:MM:SS"

    // Keyboard. Written by the main loop (core/monitor_program).
    std::string last_key;  // the key the main loop read last; empty when none was waiting

    // Layout. Written by start-up.
    float sky_centre_x = 0, sky_centre_y = 0;  // (325, 402) after start-up
    float bar_corner_x = 0, bar_corner_y = 0;  // (198, 442) after start-up

    // Status decoder: smoothed values kept from report to report. Written by the decoder
    // (decode/status_decoder) alone, in the steps of the status report.
    float smoothed_pps = 0;
    float smoothed_track = 0;
    float smoothed_view = 0;

    // Values of the latest report. Written by the decoder alone, likewise.
    std::string pps_text;
    float raw_pps = 0;
    float status_code = 0;
    std::string status_word;
    std::string track_text, view_text;
    double track_count = 0, view_count = 0;  // their values, read once as they enter the smoothing
    float efc_value = 0;

    // Pixel blocks of the chart scroll: the clean strip captured with the frame
    // (display/screen_frame), and scratch for the scroll (display/chart_scroll).
    PixelBlock clean_strip;
    PixelBlock scroll_buffer;

    // Cursor saved while a status report is drawn (display/report_drawing, remember_cursor).
    float saved_row = 0, saved_column = 0;
};

}  // namespace rivo
