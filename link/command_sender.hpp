#pragma once

#include "core/monitor.hpp"

namespace rivo {

inline constexpr int kEchoRow = 21;
inline constexpr int kEchoColumn = 60;
inline constexpr int kEchoWidth = 19;

// Transmits m.state.command_text one paced character at a time, echoing each in the command
// echo area, drawing the hourly and ten-minute marks while it pauses, and ends the command with
// one carriage return. While it runs, poll timer expiries are held (two transmissions never
// mix); the first check point after it handles one.
void send_command(Monitor& m);

}  // namespace rivo
