// Cost of presenting a frame through the palette: the palette-to-ARGB conversion the window
// does before every present, on a screen showing the frame and a status report's worth of
// drawing. No window is opened.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/platform/screen_pixels.hpp"
#include "host/screen.hpp"

namespace {

void ScreenToArgb(benchmark::State& state) {
    rivo::Screen screen;
    // A busy picture, so the conversion meets every colour.
    for (int i = 0; i < 16; ++i) {
        screen.line(0, i * 30, rivo::kScreenWidth - 1, i * 30 + 29, i);
        screen.set_palette(i, static_cast<std::uint32_t>(0x010203 * i));
    }
    screen.set_colour(15);
    screen.locate(24, 5);
    screen.print("1PPS TI:  +3.2 ns");
    std::vector<std::uint32_t> argb(std::size_t{rivo::kScreenWidth} * rivo::kScreenHeight);
    for (auto _ : state) {
        rivo::screen_to_argb(screen, argb);
        benchmark::DoNotOptimize(argb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(argb.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(argb.size()) * 4);
}
BENCHMARK(ScreenToArgb)->Unit(benchmark::kMicrosecond);

}  // namespace
