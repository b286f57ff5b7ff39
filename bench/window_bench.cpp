// Cost of the window's present of one echoed character, on a real display (run it under
// Xvfb: xvfb-run -s "-screen 0 1920x1080x24" build-bench/bench/window_bench). The window comes
// up at the scale the screen gives; the processor time per present (all threads) holds the
// painting, SDL's send to the display and the wait for the display's reply.
#include <benchmark/benchmark.h>

#include <string>

#include "host/clock.hpp"
#include "platform/window/sdl_console.hpp"
#include "screen/screen.hpp"

namespace {

// A clock a second further on at every reading, so that the pacer lets every present through.
class PacerFreeClock : public rivo::Clock {
  public:
    double seconds_since_midnight() override { return 0; }
    std::string time_text() override { return "00:00:00"; }
    double monotonic_s() override { return now_s_ += 1; }
    double utc_s() override { return 0; }
    void sleep_s(double) override {}

  private:
    double now_s_ = 0;
};

void EchoedCharacterInTheWindow(benchmark::State& state) {
    PacerFreeClock clock;
    rivo::SdlConsole console(clock);
    rivo::Screen screen;
    try {
        console.open_graphics();
    } catch (...) {
        state.SkipWithError("no display: run it under xvfb-run");
        return;
    }
    console.present(screen);
    int column = 60;
    bool colon = false;  // each pass over the columns writes the other character
    for (auto _ : state) {
        screen.locate(21, column);
        screen.print(colon ? ":" : "S");
        if (column == 79) colon = !colon;
        column = column == 79 ? 60 : column + 1;
        console.present(screen);
    }
    state.counters["scale"] = console.scale();
}
BENCHMARK(EchoedCharacterInTheWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
