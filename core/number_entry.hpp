#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rivo {

class Screen;
class Console;
class Clock;

// The rule for a typed number line: one number by the number conversion with nothing after it
// but blanks; an empty or blank line gives 0. Anything else, and a number beyond single
// precision, is refused (nothing).
std::optional<double> accept_number_line(std::string_view line);

// The longest line the entry takes; further characters are ignored.
inline constexpr std::size_t kNumberEntryMaxLength = 10;

// Prints the prompt and "? " at the cursor and reads a line from the keyboard with editing
// (Backspace removes the last character, ESC clears the line) until Enter, echoing in the
// current colour; then moves to the start of the next row. A refused line prints
// "Redo from start" on a new line and asks again at the start of the row after it.
// Presents the screen while it waits. Throws ProgramEnd when the window is closed.
double number_entry(Screen& screen, Console& console, Clock& clock, std::string_view prompt);

}  // namespace rivo
