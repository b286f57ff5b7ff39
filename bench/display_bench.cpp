// Cost of the status display's two hot paths: one status update (decode, panel, chart
// points, sky plot; nothing presented) and one chart scroll.
#include <benchmark/benchmark.h>

#include <string>

#include "context/monitor.hpp"
#include "display/chart_scroll.hpp"
#include "display/screen_frame.hpp"
#include "core/status_report.hpp"
#include "screen/screen.hpp"
#include "tests/support/display_monitor.hpp"
#include "tests/support/status_screen_text.hpp"

namespace {

// A locked receiver's status screen: lines of 78 characters and a carriage return each.
std::string status_screen() {
    return rivo::testing::typical_status_screen().text();
}

// The display's fake-host monitor with the real frame drawn and a report in the buffer.
struct BenchMonitor : rivo::testing::DisplayMonitor {
    BenchMonitor() {
        draw_screen_frame(m);
        m.state.efc_text = "21234";
        m.state.reply_buffer = status_screen();
    }
};

void StatusUpdateWithoutScroll(benchmark::State& state) {
    BenchMonitor b;
    for (auto _ : state) {
        // Step the column as the scheduler does, wrapping before it would scroll.
        b.m.state.chart_column += 0.25f;
        if (b.m.state.chart_column > 632) b.m.state.chart_column = 3;
        b.m.state.reply_complete = 0;
        rivo::status_report(b.m);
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
