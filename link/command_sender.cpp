#include "link/command_sender.hpp"

#include <algorithm>
#include <string>

#include "display/echo_area.hpp"
#include "display/tick_marks.hpp"
#include "base/text.hpp"

namespace rivo {

namespace {

constexpr double kSecondsPerDay = 86400;
// Longest single sleep inside a character pause: short enough that the echo and the marks stay
// live, long enough that a pause costs next to no processor time.
constexpr double kPauseSliceS = 0.025;
// The clock reads in hundredths, so the last few milliseconds of a pause cannot be seen
// passing; sleeping at least this long keeps those last checks few instead of spinning on
// sleeps of a rounding error's length.
constexpr double kShortestPauseSleepS = 0.002;
constexpr long long kMaxCommandLength = 1 << 20;

// Keeps expiries waiting while a transmission is under way, however it ends.
class SenderBusy {
  public:
    explicit SenderBusy(Monitor& m) : m_(m), was_(m.sender_busy) { m_.sender_busy = true; }
    ~SenderBusy() { m_.sender_busy = was_; }
    SenderBusy(const SenderBusy&) = delete;
    SenderBusy& operator=(const SenderBusy&) = delete;

  private:
    Monitor& m_;
    bool was_;
};

// The clock is read in single precision, like the pause start, so that both round alike and
// the difference never comes out a hair below zero (which would read as a midnight pass).
float clock_reading(Monitor& m) {
    const double now = m.host.clock.seconds_since_midnight();
    return (now >= 0 && now <= kSecondsPerDay) ? static_cast<float>(now) : 0.0F;
}

double elapsed_since(Monitor& m, double start) {
    double elapsed = static_cast<double>(clock_reading(m)) - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;  // the clock passed midnight during the pause
    return elapsed;
}

// Sleeps out one slice of a character pause in the console's wait. Only a closed window ends it
// early: a received line end is the main loop's business once the command is sent, so the
// pause is checked at the same moments whatever arrives meanwhile.
void sleep_slice(Monitor& m, double slice_s) {
    Clock& clock = m.host.clock;
    const double until_s = clock.monotonic_s() + slice_s;
    for (double left_s = slice_s; left_s > 0; left_s = until_s - clock.monotonic_s()) {
        m.host.console.wait_for_event(left_s);
        if (m.host.console.close_requested()) return;
    }
}

void character_pause(Monitor& m) {
    State& s = m.state;
    while (m.flow.loop_test(
        [&] { return elapsed_since(m, s.sender_pause_start) < s.character_delay; })) {
        draw_tick_marks(m);
        // A pause can be long (the delay comes from the settings file): a window closed
        // meanwhile still ends the program, as it does from the main loop.
        if (m.host.console.close_requested()) throw ProgramEnd{0};
        const double left = s.character_delay - elapsed_since(m, s.sender_pause_start);
        sleep_slice(m, std::clamp(left, kShortestPauseSleepS, kPauseSliceS));
    }
}

}  // namespace

void send_command(Monitor& m) {
    SenderBusy busy(m);
    State& s = m.state;
    Screen& screen = m.host.screen;
    clear_echo_area(m);
    m.flow.step([&] {
        s.sender_count = to_single(static_cast<double>(s.command_text.size()));
        s.sender_index = 1;
    });
    while (m.flow.loop_test([&] { return s.sender_index <= s.sender_count; })) {
        const long long i = whole_in_range(s.sender_index, 1, kMaxCommandLength).value_or(0);
        m.flow.step([&] { m.host.serial.write(slice(s.command_text, i, 1)); });
        m.flow.step([&] { screen.print(slice(s.command_text, i, 1)); });
        m.flow.step([&] { s.sender_pause_start = clock_reading(m); });
        character_pause(m);
        m.flow.step([&] { s.sender_index = to_single(s.sender_index + 1.0); });
    }
    m.flow.step([&] { m.host.serial.write("\r"); });
}

}  // namespace rivo
