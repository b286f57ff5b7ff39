// Cost on the main loop of what --http and --snapshot add after each status report: the
// picture encoded as PNG, and the whole snapshot (PNG, JSON, metrics, page values). The picture
// is a full day's chart area: every column of the charts drawn by status updates.
#include <benchmark/benchmark.h>

#include "context/monitor.hpp"
#include "core/status_report.hpp"
#include "display/screen_frame.hpp"
#include "screen/png_writer.hpp"
#include "screen/screen.hpp"
#include "tests/support/display_monitor.hpp"
#include "tests/support/sample_report.hpp"
#include "tests/support/status_screen_text.hpp"
#include "web/web_snapshot.hpp"

namespace {

struct DrawnMonitor : rivo::testing::DisplayMonitor {
    DrawnMonitor() {
        draw_screen_frame(m);
        m.state.efc_text = "21234";
        // Charts drawn across the whole width, as after a few hours of reports.
        while (m.state.chart_column < 630) {
            m.state.reply_buffer = rivo::testing::typical_status_screen().text();
            m.state.chart_column += 0.25f;
            m.state.reply_complete = 0;
            rivo::status_report(m);
        }
    }
};

void EncodePicture(benchmark::State& state) {
    DrawnMonitor drawn;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = rivo::encode_png(drawn.screen);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodePicture)->Unit(benchmark::kMillisecond);

void WholeSnapshot(benchmark::State& state) {
    DrawnMonitor drawn;
    rivo::StatusReport report = rivo::testing::sample_report();
    report.number = 1000;
    rivo::web::SnapshotStore store;
    for (auto _ : state) {
        store.publish(rivo::web::make_web_snapshot(report, drawn.screen));
    }
}
BENCHMARK(WholeSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
