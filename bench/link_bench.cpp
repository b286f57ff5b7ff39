// Reply gathering cost: appending a status answer of n characters and its dispatch check,
// which must grow no faster than n.
#include <benchmark/benchmark.h>

#include <string>

#include "core/poll_scheduler.hpp"
#include "core/status_report.hpp"
#include "link/reply_gathering.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/status_screen_text.hpp"

namespace {

void GatherAnswer(benchmark::State& state) {
    rivo::testing::MonitorHarness h;
    rivo::install_check_points(h.monitor);
    rivo::install_status_report(h.monitor);
    h.monitor.flow.install_recovery();
    h.monitor.state.reply_complete = 1;
    // Lines of 78 characters and CR LF, as a status screen comes, cut to the length asked.
    std::string answer;
    while (answer.size() < static_cast<std::size_t>(state.range(0))) {
        answer += std::string(78, 'a') + "\r\n";
    }
    answer.resize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (char c : answer) rivo::gather_character(h.monitor, static_cast<unsigned char>(c));
        benchmark::DoNotOptimize(h.monitor.state.reply_buffer.data());
        h.monitor.state.reply_buffer.clear();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(GatherAnswer)->RangeMultiplier(2)->Range(500, 16000)->Complexity(benchmark::oN);

}  // namespace
