// Cost of the status display's two hot paths: one status update (decode, panel, chart
// points, sky plot; nothing presented) and one chart scroll.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/monitor.hpp"
#include "display/screen_frame.hpp"
#include "display/status_update.hpp"
#include "host/screen.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_console.hpp"
#include "tests/support/fake_serial_line.hpp"

namespace {

// A locked receiver's status screen: lines of 78 characters and a carriage return each.
std::string status_screen() {
    std::string lines[24];
    for (std::string& line : lines) line.assign(78, ' ');
    auto put = [&](int line, int column, const std::string& text) {
        lines[line - 1].replace(static_cast<std::size_t>(column - 1), text.size(), text);
    };
    put(1, 1, "------------------------------- Receiver Status ------------------------------");
    put(4, 2, ">> Locked");
    put(5, 2, "   Recovery");
    put(5, 47, "1PPS TI    3ns relative to GPS");
    put(6, 2, "   Holdover");
    put(7, 2, "   Power-up");
    put(11, 1, "Tracking:   8       In view:  11");
    put(12, 56, "ELEV MASK 10 deg      *");
    for (int i = 0; i < 8; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "%4d  %2d %3d   %3d", 3 + 4 * i, 10 + 9 * i, 40 * i,
                      25 + 3 * i);
        put(13 + i, 2, row);
    }
    put(16, 56, "Hold          OK");
    put(18, 56, "N  47:22:31.440 ");
    put(19, 56, "E   8:32:27.120 ");
    put(20, 56, "   411.32 m (MSL) ");
    put(23, 1, " Self Test: OK   Int Pwr: OK   Oven Pwr: OK   OCXO: OK   EFC: OK   GPS Rcv: OK");
    put(24, 1, " ANT: OK     Time: 12:00:00 UTC");
    std::string text;
    for (const std::string& line : lines) text += line + "\r";
    return text + "scpi>";
}

struct BenchMonitor {
    BenchMonitor() {
        m.flow.install_recovery();
        draw_screen_frame(m);
        m.state.chart_column = 3;
        m.state.efc_text = "21234";
        m.state.reply_buffer = status_screen();
    }
    rivo::Screen screen;
    rivo::testing::FakeClock clock;
    rivo::testing::FakeSerialLine serial{clock};
    rivo::testing::FakeConsole console;
    rivo::Host host{screen, serial, clock, console};
    rivo::Monitor m{host};
};

void StatusUpdateWithoutScroll(benchmark::State& state) {
    BenchMonitor b;
    for (auto _ : state) {
        // Step the column as the scheduler does, wrapping before it would scroll.
        b.m.state.chart_column += 0.25f;
        if (b.m.state.chart_column > 632) b.m.state.chart_column = 3;
        b.m.state.reply_complete = 0;
        rivo::status_update(b.m);
        benchmark::DoNotOptimize(b.screen.pixels());
    }
}
BENCHMARK(StatusUpdateWithoutScroll);

void ChartScroll(benchmark::State& state) {
    BenchMonitor b;
    for (auto _ : state) {
        rivo::chart_scroll(b.m);
        benchmark::DoNotOptimize(b.screen.pixels());
    }
}
BENCHMARK(ChartScroll);

}  // namespace
