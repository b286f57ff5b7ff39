#include "core/number_entry.hpp"

#include <string>
#include <vector>

#include "host/clock.hpp"
#include "host/console.hpp"
#include "base/failure.hpp"
#include "screen/screen.hpp"
#include "base/text.hpp"

namespace rivo {

namespace {

constexpr double kIdleSleep_s = 0.005;
constexpr char kEnter = '\r';
constexpr char kBackspace = '\b';
constexpr char kEscape = '\x1b';

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The characters typed so far and the cells they were echoed in, so that Backspace and ESC
// can blank exactly those cells even when the echo wrapped onto the next row.
class TypedLine {
  public:
    explicit TypedLine(Screen& screen) : screen_(screen) {}

    const std::string& text() const { return text_; }

    void add(char c) {
        if (text_.size() >= kNumberEntryMaxLength) return;
        Cell cell{screen_.cursor_row(), screen_.cursor_column()};
        // A character after the last column of the bottom row scrolls the text window up,
        // taking the cells already echoed with it.
        if (!cells_.empty() && cells_.back() == Cell{kTextWindowRows, kTextColumns} &&
            cell == Cell{kTextWindowRows, 1}) {
            for (Cell& earlier : cells_) --earlier.row;
        }
        screen_.print(std::string(1, c));
        text_.push_back(c);
        cells_.push_back(cell);
    }

    void remove_last() {
        if (text_.empty()) return;
        const Cell cell = cells_.back();
        cells_.pop_back();
        text_.pop_back();
        if (cell.row < 1) return;  // scrolled off the top: nothing left to blank
        screen_.locate(cell.row, cell.column);
        screen_.print(" ");
        screen_.locate(cell.row, cell.column);
    }

    void clear() {
        while (!text_.empty()) remove_last();
    }

  private:
    struct Cell {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };

    Screen& screen_;
    std::string text_;
    std::vector<Cell> cells_;
};

// Reads one line up to Enter. Keys with an extended code and control characters other than
// the editing keys are ignored.
std::string read_line(Screen& screen, Console& console, Clock& clock) {
    TypedLine line(screen);
    while (true) {
        if (console.close_requested()) throw ProgramEnd{0};
        const std::string key = console.poll_key();
        if (key.empty()) {
            console.present(screen);
            clock.sleep_s(kIdleSleep_s);
            continue;
        }
        if (key.size() != 1) continue;
        const char c = key[0];
        if (c == kEnter) return line.text();
        if (c == kBackspace) {
            line.remove_last();
        } else if (c == kEscape) {
            line.clear();
        } else if (static_cast<unsigned char>(c) >= 32 && c != 127) {
            line.add(c);
        }
        console.present(screen);
    }
}

}  // namespace

std::optional<double> accept_number_line(std::string_view line) {
    const NumberScan scan = scan_number(line);
    for (std::size_t i = scan.end; i < line.size(); ++i) {
        if (!is_blank(line[i])) return std::nullopt;
    }
    if (!scan.has_digits) {
        // Blanks alone give 0; a sign or point without any digit is no number.
        for (char c : line) {
            if (!is_blank(c)) return std::nullopt;
        }
        return 0.0;
    }
    try {
        return to_single(scan.value);
    } catch (const Failure&) {
        return std::nullopt;  // beyond single precision: the value cannot be kept
    }
}

double number_entry(Screen& screen, Console& console, Clock& clock, std::string_view prompt) {
    while (true) {
        // One text, so that the print rule keeps prompt and question mark together on a row.
        screen.print(std::string(prompt) + "? ");
        const std::string line = read_line(screen, console, clock);
        screen.print_line("");
        if (const auto value = accept_number_line(line)) return *value;
        screen.print_line("Redo from start");
    }
}

}  // namespace rivo
