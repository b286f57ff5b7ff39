// Cost of presenting a frame through the palette, without a window: the whole picture turned
// into ARGB (what a window SDL converts for is painted from), and the usual present after one
// echoed character: the band of rows the screen says changed, compared alone, and the
// rectangle of pixels that changed painted at the window's scale (what the window then sends).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/screen_pixels.hpp"
#include "screen/screen.hpp"

namespace {

// A busy picture, so the conversion meets every colour.
void draw_busy_picture(rivo::Screen& screen) {
    for (int i = 0; i < 16; ++i) {
        screen.line(0, i * 30, rivo::kScreenWidth - 1, i * 30 + 29, i);
        screen.set_palette(i, static_cast<std::uint32_t>(0x010203 * i));
    }
    screen.set_colour(15);
    screen.locate(24, 5);
    screen.print("1PPS TI:  +3.2 ns");
}

void ScreenToArgb(benchmark::State& state) {
    rivo::Screen screen;
    draw_busy_picture(screen);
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

// What the window does for one echoed character at a window scale (the argument): the band of
// rows the screen says changed, compared with the copy of what was shown, and the changed
// rectangle painted into a window-sized target at that scale.
void EchoedCharacterPresent(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    rivo::Screen screen;
    draw_busy_picture(screen);
    std::vector<std::uint8_t> shown(
        screen.pixels(), screen.pixels() + std::size_t{rivo::kScreenWidth} * rivo::kScreenHeight);
    const std::array<std::uint32_t, 16> colours = rivo::palette_argb(screen);
    const int width = rivo::kScreenWidth * scale;
    const int height = rivo::kScreenHeight * scale;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    const rivo::PixelTarget target{window.data(), static_cast<std::size_t>(width), width, height};
    int column = 60;
    bool colon = false;  // each pass over the columns writes the other character
    for (auto _ : state) {
        state.PauseTiming();
        // One echoed character at row 21: 16 rows of pixels change.
        screen.locate(21, column);
        screen.print(colon ? ":" : "S");
        if (column == 79) colon = !colon;
        column = column == 79 ? 60 : column + 1;
        const std::uint64_t previous = screen.change_count() - 1;
        state.ResumeTiming();
        const std::optional<rivo::RowBand> band = screen.rows_changed_since(previous);
        std::optional<rivo::PixelRect> changed;
        if (band) changed = rivo::update_shown_rows(screen, band->first_y, band->last_y, shown);
        if (changed) rivo::paint_scaled(screen, colours, *changed, scale, 0, 0, target);
        benchmark::DoNotOptimize(changed);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EchoedCharacterPresent)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
