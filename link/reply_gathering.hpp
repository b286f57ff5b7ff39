#pragma once

#include <cstddef>

#include "context/monitor.hpp"

namespace rivo {

// The reply buffer never grows past this many characters. An append that would pass it empties
// the buffer first: text that long can no longer be read at its fixed positions, and starting
// afresh lets the next normal answer through.
inline constexpr std::size_t kReplyBufferLimit = 32767;

// Reads every character waiting on the serial line into the reply buffer (line feeds are not
// stored) and dispatches the buffer when a line feed finds a prompt in it.
void gather_replies(Monitor& m);

// Takes one character already read from the line, as gathering does for each one.
void gather_character(Monitor& m, unsigned char character);

// Routes a complete answer: dropped when it holds the discard mark (receiver/commands.hpp), else to
// the status report (query toggle 1: Monitor::status_report, core's) or the EFC capture (query
// toggle 0).
void reply_dispatch(Monitor& m);

}  // namespace rivo
