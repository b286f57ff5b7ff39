// A whole day (and, for profiling, an hour) of monitoring in fake time: the monitor of
// rivo-monitor, over fake host services, polling the in-process receiver model at update interval
// 12 s (a status query every 6 s, 14,400 status updates a day) with a 0.05 s pause after each
// character. Reports the wall time of the day, resident memory before and after it, and how many
// status updates and chart scrolls the day held.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "context/monitor.hpp"
#include "core/monitor_program.hpp"
#include "base/failure.hpp"
#include "tests/support/fake_host.hpp"
#include "tests/support/sim_link.hpp"

namespace {

constexpr long long kDayS = 86400;
constexpr long long kHourS = 3600;  // a short run, e.g. for a profiler
constexpr int kUpdateIntervalS = 12;
constexpr double kCharacterDelayS = 0.05;
constexpr int kEnded = 99;

// Resident memory of this process in bytes, from /proc/self/statm (pages).
double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long long total_pages = 0;
    long long resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages)) return 0;
    return static_cast<double>(resident_pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Watches the monitor at every check point (each one presents once no reply is being
// handled): a dispatch empties the reply buffer, and one made with the query toggle at 1 was a
// status update; a chart scroll shows as the chart column moving back.
class DayCounts {
  public:
    explicit DayCounts(const rivo::State& state) : state_(state) {}

    // Runs at every check point, millions of times a day: kept to a few compares so that the
    // counting does not weigh on the figure.
    void see() {
        const std::size_t size = state_.reply_buffer.size();
        if (size < last_size_ && state_.query_toggle == 1) ++status_updates_;
        last_size_ = size;
        if (state_.chart_column < last_column_) ++scrolls_;
        last_column_ = state_.chart_column;
    }

    long long status_updates() const { return status_updates_; }
    long long scrolls() const { return scrolls_; }

  private:
    const rivo::State& state_;
    std::size_t last_size_ = 0;
    float last_column_ = 0;
    long long status_updates_ = 0;
    long long scrolls_ = 0;
};

// The monitor, its fake host and the receiver model, with RIVO.SET held by the fake files.
struct Day : rivo::testing::FakeHost {
    explicit Day(double length_s) {
        std::ostringstream settings;
        settings << "1\r\n9600\r\n"
                 << kUpdateIntervalS << "\r\n"
                 << kCharacterDelayS << "\r\n0\r\n";
        files.put(host.settings_path, settings.str());
        // The line's own record of every byte written would grow all day; the receiver model
        // hears each byte as it is written, which is all this run needs.
        serial.keep_written(false);
        console.set_present_hook([this] { counts.see(); });
        console.set_poll_hook([this, length_s] {
            if (clock.now() >= length_s) throw rivo::ProgramEnd{kEnded};
        });
    }

    rivo::Host host = host_on(serial);
    rivo::Monitor monitor{host};
    DayCounts counts{monitor.state};
    rivo::testing::SimLink receiver{serial, clock};
};

void DayOfMonitoringInFakeTime(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Day> day;
        day.emplace(static_cast<double>(state.range(0)));
        std::ostringstream errors;
        const double start_rss = resident_bytes();
        state.ResumeTiming();

        const int status = rivo::run_monitor(day->monitor, errors);

        state.PauseTiming();
        const double end_rss = resident_bytes();
        if (status != kEnded) {
            state.SkipWithError(("the monitor ended early: " + errors.str()).c_str());
        }
        state.counters["rss_start_MB"] = start_rss / 1e6;
        state.counters["rss_end_MB"] = end_rss / 1e6;
        state.counters["rss_growth_MB"] = (end_rss - start_rss) / 1e6;
        state.counters["status_updates"] = static_cast<double>(day->counts.status_updates());
        state.counters["chart_scrolls"] = static_cast<double>(day->counts.scrolls());
        state.counters["fake_s"] = day->clock.now();
        day.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(DayOfMonitoringInFakeTime)
    ->Arg(kHourS)
    ->Arg(kDayS)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
