// Cost of the HTTP view's history with 30 days held (432,000 reports, one every 6 s): what each
// report adds on the main loop (its record through the data log's row and reader, appended to
// the store), /history.json over the 30 days at 2,000 points, the held history's metrics, and
// the stability figures recomputed (at most once a minute, away from the main loop). The
// counters give the bytes a report costs and the store's resident memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

#include "screen/screen.hpp"
#include "tests/support/sample_report.hpp"
#include "web/history_json.hpp"
#include "web/history_metrics.hpp"
#include "web/history_output.hpp"
#include "web/stability_view.hpp"

namespace {

using rivo::web::HistoryRecord;
using rivo::web::HistoryStore;

constexpr double kStart_s = 1767225600;
constexpr int kThirtyDays = 432000;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

HistoryRecord record(int i) {
    HistoryRecord r;
    r.utc_s = kStart_s + 6.0 * i + 0.036;
    r.pps_ns = i == kThirtyDays / 2 ? 5000 : (i % 2 ? 10 : -10);
    r.efc = 19750 + (i / 5000) % 7;
    r.pps_smoothed_ns = 1;
    r.tracked = 8;
    r.in_view = 11;
    r.update_interval_s = 12;
    r.lock_code = 4;
    return r;
}

long store_kb = 0;  // what filling the store added to the resident memory

// 30 days held, made once for all the benchmarks.
HistoryStore& thirty_days() {
    static HistoryStore* store = [] {
        const long before_kb = resident_kb();
        auto* s = new HistoryStore(30 * 86400.0 + 60);
        for (int i = 0; i < kThirtyDays; ++i) s->append(record(i));
        store_kb = resident_kb() - before_kb;
        return s;
    }();
    return *store;
}

void PublishReportWithThirtyDaysHeld(benchmark::State& state) {
    HistoryStore& store = thirty_days();
    rivo::web::HistoryOutput output(store);
    rivo::Screen screen;
    rivo::StatusReport report = rivo::testing::sample_report();
    report.number = 0;
    double t = kStart_s + 6.0 * kThirtyDays;
    for (auto _ : state) {
        report.host_utc_s = t;
        ++report.number;
        output.publish(report, screen);
        t += 6;
    }
    state.counters["bytes_per_report"] = sizeof(HistoryRecord);
    state.counters["store_rss_MB"] = store_kb / 1024.0;
}

void HistoryJsonThirtyDays2000Points(benchmark::State& state) {
    HistoryStore& store = thirty_days();
    rivo::web::HistoryQuery query;
    query.points = 2000;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = history_json(store.view(), query, true, store.span_s());
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

void HistoryMetricsThirtyDays(benchmark::State& state) {
    HistoryStore& store = thirty_days();
    for (auto _ : state) {
        const std::string text = history_metrics_text(store.view(), 0, 0, nullptr);
        benchmark::DoNotOptimize(text.data());
    }
}

void StabilityFiguresThirtyDays(benchmark::State& state) {
    HistoryStore& store = thirty_days();
    for (auto _ : state) {
        const auto figures = rivo::web::StabilityView::compute(store.view(), {});
        benchmark::DoNotOptimize(figures.json.data());
    }
}

}  // namespace

BENCHMARK(PublishReportWithThirtyDaysHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(HistoryJsonThirtyDays2000Points)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryMetricsThirtyDays)->Unit(benchmark::kMillisecond);
BENCHMARK(StabilityFiguresThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(3);
