// rivo_e2e_check: the end-to-end tests' eye on the real programs. It reads the simulator's byte
// record and captures of the monitor's window, and checks the window pixel for pixel against
// what the monitor's own code draws for the answers the simulator gave.
//
//   commands RECORD                 one line per command: first_s end_s widest_gap_s text
//                                   (end_s -1 while incomplete), then "linefeed T" per LF
//   shown RECORD SCENARIO SEED PNG  which status answer the panel shows: "shown N T" (N counts
//                                   status answers from 1, T is when it was asked) or
//                                   "shown none"; exit 1 when its other panel rows disagree
//   replay RECORD SCENARIO SEED PNG the shown answer, then the whole picture rebuilt from every
//                                   report of a plain run: "replay ok N" or what differs
//   text PNG COLOUR TEXT [ROW]      where TEXT stands in colour COLOUR: "found ROW COLUMN"
//   linefree RECORD SCENARIO SEED AT BYTES PACED
//                                   when the simulator's line was free again after a fault
//                                   of BYTES at AT s (PACED 0 for a burst), in seconds
//   opens PATH SECONDS              "watching" once it looks, then after SECONDS "opens N":
//                                   how often PATH (through symlinks) was opened meanwhile
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/scenario.hpp"
#include "tests/e2e/checker/byte_record.hpp"
#include "tests/e2e/checker/expected_picture.hpp"
#include "tests/e2e/checker/line_backlog.hpp"
#include "tests/e2e/checker/open_watch.hpp"
#include "tests/e2e/checker/window_picture.hpp"

namespace {

using namespace rivo::testing;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: rivo_e2e_check commands RECORD\n"
        "       rivo_e2e_check shown RECORD SCENARIO SEED WINDOW.png\n"
        "       rivo_e2e_check replay RECORD SCENARIO SEED WINDOW.png\n"
        "       rivo_e2e_check text WINDOW.png COLOUR TEXT [ROW]\n"
        "       rivo_e2e_check linefree RECORD SCENARIO SEED AT BYTES PACED\n"
        "       rivo_e2e_check opens PATH SECONDS\n",
        stderr);
    return kUsage;
}

int list_commands(const std::string& record_path) {
    const ByteRecordSummary record = read_byte_record(record_path);
    for (const RecordedCommand& c : record.commands) {
        std::printf("%.6f %.6f %.6f %s\n", c.first_s, c.end_s, c.widest_gap_s,
                    printable(c.text).c_str());
    }
    for (const double t : record.line_feeds_s) std::printf("linefeed %.6f\n", t);
    return 0;
}

struct Shown {
    int number = 0;  // 1-based among the status answers; 0 when none matches
    const Answer* answer = nullptr;
};

// The newest status answer whose uptime row the window shows; the uptime counts seconds, so
// no two answers share it.
Shown find_shown(const std::vector<Answer>& answers, const rivo::RgbImage& window,
                 const rivo::Screen& start) {
    Shown found;
    int number = 0;
    for (const Answer& answer : answers) {
        if (answer.kind != Answer::Kind::status) continue;
        ++number;
        const rivo::Screen panel = panel_for(answer, start);
        if (compare_cells(window, panel, fresh_panel_areas().front()).empty()) {
            found = {number, &answer};
        }
    }
    return found;
}

int check_shown(const std::vector<std::string>& args, bool replay) {
    const ByteRecordSummary record = read_byte_record(args[0]);
    const auto scenario = rivo::sim::scenario_named(args[1]);
    if (!scenario) {
        std::fprintf(stderr, "rivo_e2e_check: unknown scenario '%s'\n", args[1].c_str());
        return kUsage;
    }
    const auto seed = std::stoull(args[2]);
    const WindowPicture window = read_window_picture(args[3]);
    const std::vector<Answer> answers = answers_for(record, *scenario, seed);
    const rivo::Screen start = start_screen();

    const Shown shown = find_shown(answers, window.picture, start);
    if (shown.answer == nullptr) {
        std::printf("shown none\n");
        return replay ? kFailed : 0;
    }
    const rivo::Screen panel = panel_for(*shown.answer, start);
    for (const CellArea& area : fresh_panel_areas()) {
        const std::string why = compare_cells(window.picture, panel, area);
        if (!why.empty()) {
            std::printf("shown %d %.6f but %s\n", shown.number, shown.answer->asked_s, why.c_str());
            return kFailed;
        }
    }
    if (!replay) {
        std::printf("shown %d %.6f\n", shown.number, shown.answer->asked_s);
        return 0;
    }
    const rivo::Screen expected = replayed_screen(record, answers, shown.number);
    const std::string why = compare_picture(window.picture, expected);
    if (!why.empty()) {
        const std::string expected_path = args[3] + ".expected.png";
        rivo::write_png(expected, expected_path);
        std::printf("replay of %d reports differs: %s (expected picture: %s)\n", shown.number,
                    why.c_str(), expected_path.c_str());
        return kFailed;
    }
    std::printf("replay ok %d %.6f (window scale %d)\n", shown.number, shown.answer->asked_s,
                window.scale);
    return 0;
}

int find_text(const std::vector<std::string>& args) {
    const WindowPicture window = read_window_picture(args[0]);
    const int colour = std::stoi(args[1]);
    const std::string& text = args[2];
    const int only_row = args.size() > 3 ? std::stoi(args[3]) : 0;  // 0: any row
    const rivo::Screen start = start_screen();
    const int width = static_cast<int>(text.size());
    if (width < 1 || width > rivo::kTextColumns) return usage();
    // The text drawn once at row 1, column 1, then looked for at every place it fits.
    rivo::Screen expected;
    for (int i = 0; i < 16; ++i) expected.set_palette(i, start.palette(i));
    expected.set_colour(colour);
    expected.locate(1, 1);
    expected.print(text);
    const CellArea area{1, 1, width, "text"};
    for (int row = 1; row <= rivo::kTextRows; ++row) {
        if (only_row != 0 && row != only_row) continue;
        for (int column = 1; column + width - 1 <= rivo::kTextColumns; ++column) {
            if (compare_cells(window.picture, expected, area, row - 1, column - 1).empty()) {
                std::printf("found %d %d\n", row, column);
                return 0;
            }
        }
    }
    std::printf("not found: \"%s\" in colour %d\n", text.c_str(), colour);
    return kFailed;
}

int line_free(const std::vector<std::string>& args) {
    const auto scenario = rivo::sim::scenario_named(args[1]);
    if (!scenario) {
        std::fprintf(stderr, "rivo_e2e_check: unknown scenario '%s'\n", args[1].c_str());
        return kUsage;
    }
    constexpr double kByteTime_s = 10.0 / 9600;  // the simulator's pace at 9600 bits/s
    const LineFault fault{std::stod(args[3]), std::stoll(args[4]), args[5] != "0"};
    std::printf("%.3f\n", line_free_after(read_byte_record(args[0]), *scenario,
                                          std::stoull(args[2]), fault, kByteTime_s));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "commands" && args.size() == 1) return list_commands(args[0]);
        if (command == "shown" && args.size() == 4) return check_shown(args, false);
        if (command == "replay" && args.size() == 4) return check_shown(args, true);
        if (command == "linefree" && args.size() == 6) return line_free(args);
        if (command == "opens" && args.size() == 2) {
            return count_opens(args[0], std::stod(args[1])) ? 0 : kFailed;
        }
        if (command == "text" && (args.size() == 3 || args.size() == 4)) return find_text(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rivo_e2e_check: %s\n", error.what());
        return kUsage;
    }
    return usage();
}
