#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/png_writer.hpp"
#include "screen/screen.hpp"
#include "sim/scenario.hpp"
#include "tests/e2e/checker/byte_record.hpp"

// What the monitor's window should show, worked out with the monitor's own code (start-up,
// status update, Screen model and font) from what the simulated receiver answered. The
// receiver model gives the same answer for the same second since its start, so the simulator's
// record of the commands it received is enough to rebuild every answer it sent.
namespace rivo::testing {

// One answered query: the reply buffer as the monitor gathers it (line feeds dropped).
struct Answer {
    enum class Kind { status, efc } kind = Kind::status;
    std::string text;
    double asked_s = 0;  // when the query's carriage return reached the receiver
};

// The answers to every complete status and EFC query of the record, in order.
std::vector<Answer> answers_for(const ByteRecordSummary& record, sim::Scenario scenario,
                                std::uint64_t seed);

// A rectangle of text cells, rows and columns counting from 1.
struct CellArea {
    int row;
    int first_column;
    int last_column;
    const char* what;
};

// The panel rows that one status screen fully rewrites: STATUS, TRACK, VIEW, LAT, LON, ALT
// and the uptime row.
const std::vector<CellArea>& fresh_panel_areas();

// The screen right after start-up (intro, palette, frame), as the monitor draws it.
Screen start_screen();

// The panel one status screen prints, over a blank screen in the start-up palette.
Screen panel_for(const Answer& status, const Screen& start);

// Every report up to and including status answer number last (1-based), replayed through the
// status update in the order a plain run dispatches them, starting from the clear command's
// exchange. Throws std::runtime_error when the record is not such a plain run.
Screen replayed_screen(const ByteRecordSummary& record, const std::vector<Answer>& answers,
                       int last);

// Empty when the cells of area look exactly alike in both pictures, else what differs. The
// window's cells may be looked for further down and to the right.
std::string compare_cells(const RgbImage& window, const Screen& expected, const CellArea& area,
                          int rows_down = 0, int columns_right = 0);

// Empty when the whole pictures match except where live text stands that no record tells
// (the command echo, the time tick band, the receiver's clock), else what differs.
std::string compare_picture(const RgbImage& window, const Screen& expected);

}  // namespace rivo::testing
