#include "tests/e2e/checker/expected_picture.hpp"

#include <cstddef>
#include <stdexcept>

#include "core/monitor_program.hpp"
#include "core/status_report.hpp"
#include "receiver/commands.hpp"
#include "sim/receiver.hpp"
#include "sim/status_screen.hpp"
#include "tests/support/display_monitor.hpp"
#include "tests/support/monitor_harness.hpp"

namespace rivo::testing {

namespace {

const std::string kStatusQuery(receiver::kStatusQuery);
const std::string kEfcQuery(receiver::kEfcQuery);
const std::string kClear(receiver::kClearCommand);
const std::string kPrompt(receiver::kPrompt);

std::string without_line_feeds(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c != '\n') out.push_back(c);
    }
    return out;
}

bool same(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string rgb_text(const Rgb& c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
           std::to_string(c.blue) + ")";
}

// Where the picture holds what the record cannot tell: the command echo area and the
// SPEED prompt (row 21 from column 60), the band the time tick marks rise into (pixel rows
// 250-256, drawn at the wall clock's ten-minute marks), and the receiver's UTC clock, which
// the panel shows at row 22 from column 30 and at the start of row 23.
bool live_pixel(int x, int y) {
    const int row = y / kCellHeight + 1;
    const int column = x / kCellWidth + 1;
    if (row == 21 && column >= 60) return true;
    if (y >= 250 && y <= 256) return true;
    if (row == 22 && column >= 30 && column <= 52) return true;
    return row == 23 && column == 1;
}

// A monitor over fakes ready for a status update, on a screen with the start-up palette.
struct PanelMonitor : DisplayMonitor {
    explicit PanelMonitor(const Screen& start) {
        for (int i = 0; i < 16; ++i) screen.set_palette(i, start.palette(i));
    }
};

void run_status_update(Monitor& m, const std::string& buffer, const std::string& efc_text,
                       double chart_column) {
    m.state.reply_buffer = buffer;
    m.state.efc_text = efc_text;
    m.state.chart_column = static_cast<float>(chart_column);
    m.state.reply_complete = 0;
    status_report(m);
    m.state.reply_buffer.clear();
    m.host.screen.set_colour(15);
}

}  // namespace

std::vector<Answer> answers_for(const ByteRecordSummary& record, sim::Scenario scenario,
                                std::uint64_t seed) {
    sim::ReceiverConfig config;
    config.scenario = scenario;
    config.seed = seed;
    config.switched_on_unix_s = 0;  // only the UTC clock depends on it, and it is not compared
    sim::Receiver receiver(config);
    std::vector<Answer> answers;
    for (const RecordedCommand& command : record.commands) {
        if (command.end_s < 0) continue;
        if (command.text == kStatusQuery) {
            answers.push_back(
                {Answer::Kind::status,
                 without_line_feeds(receiver.status_screen_at(command.end_s)) + kPrompt,
                 command.end_s});
        } else if (command.text == kEfcQuery) {
            answers.push_back(
                {Answer::Kind::efc,
                 without_line_feeds(sim::efc_answer(receiver.reading_at(command.end_s).efc)) +
                     kPrompt,
                 command.end_s});
        }
    }
    return answers;
}

const std::vector<CellArea>& fresh_panel_areas() {
    static const std::vector<CellArea> areas = {
        {28, 50, 74, "uptime (row 28)"}, {22, 61, 78, "STATUS (row 22)"},
        {25, 5, 14, "TRACK (row 25)"},   {26, 5, 14, "VIEW (row 26)"},
        {24, 50, 72, "LAT (row 24)"},    {25, 50, 72, "LON (row 25)"},
        {26, 50, 74, "ALT (row 26)"},
    };
    return areas;
}

Screen start_screen() {
    // Minute 5 of the hour: the clear command's pauses draw no tick marks.
    MonitorHarness harness(12 * 3600.0 + 5 * 60);
    harness.write_settings("/dev/rivo-e2e", "9600", 12, 0.05);
    start_up(harness.monitor);
    return harness.screen;
}

Screen panel_for(const Answer& status, const Screen& start) {
    PanelMonitor panel(start);
    run_status_update(panel.m, status.text + kEfcQuery + "\r", "", 3);
    return panel.screen;
}

Screen replayed_screen(const ByteRecordSummary& record, const std::vector<Answer>& answers,
                       int last) {
    if (record.commands.empty() || record.commands.front().text != kClear) {
        throw std::runtime_error("the record does not start with the clear command");
    }
    MonitorHarness harness(12 * 3600.0 + 5 * 60);
    harness.write_settings("/dev/rivo-e2e", "9600", 12, 0.05);
    start_up(harness.monitor);
    Monitor& m = harness.monitor;

    // The first buffer dispatched to the status update holds the clear command's exchange and
    // the echo of the first EFC query.
    run_status_update(m, kClear + "\r" + kPrompt + kEfcQuery + "\r", "", 3);
    std::string efc_text;
    int shown = 0;
    bool efc_next = true;
    for (const Answer& answer : answers) {
        if (shown == last) break;
        if ((answer.kind == Answer::Kind::efc) != efc_next) {
            throw std::runtime_error("the queries do not alternate as in a plain run");
        }
        efc_next = !efc_next;
        if (answer.kind == Answer::Kind::efc) {
            efc_text = answer.text.substr(1, 6);
            continue;
        }
        ++shown;
        run_status_update(m, answer.text + kEfcQuery + "\r", efc_text, 3 + 0.25 * shown);
    }
    if (shown != last) throw std::runtime_error("the record holds fewer status answers");
    return harness.screen;
}

std::string compare_cells(const RgbImage& window, const Screen& expected, const CellArea& area,
                          int rows_down, int columns_right) {
    for (int y = (area.row - 1) * kCellHeight; y < area.row * kCellHeight; ++y) {
        for (int x = (area.first_column - 1) * kCellWidth; x < area.last_column * kCellWidth; ++x) {
            const int window_x = x + columns_right * kCellWidth;
            const int window_y = y + rows_down * kCellHeight;
            const Rgb& seen = window.pixels[static_cast<std::size_t>(window_y) * kScreenWidth +
                                            static_cast<std::size_t>(window_x)];
            const Rgb want = expected.rgb(expected.pixel(x, y));
            if (!same(seen, want)) {
                return std::string(area.what) + ": pixel (" + std::to_string(window_x) + ", " +
                       std::to_string(window_y) + ") is " + rgb_text(seen) + ", expected " +
                       rgb_text(want) + " (text \"" + expected.row_text(area.row) + "\")";
            }
        }
    }
    return {};
}

std::string compare_picture(const RgbImage& window, const Screen& expected) {
    const RgbImage want = screen_rgb(expected);
    int differing = 0;
    std::string first;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (live_pixel(x, y)) continue;
            const auto i = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
            if (same(window.pixels[i], want.pixels[i])) continue;
            if (differing++ == 0) {
                first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        rgb_text(window.pixels[i]) + ", expected " + rgb_text(want.pixels[i]);
            }
        }
    }
    if (differing == 0) return {};
    return std::to_string(differing) + " pixels differ; first " + first;
}

}  // namespace rivo::testing
