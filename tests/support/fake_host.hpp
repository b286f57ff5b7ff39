#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "context/monitor.hpp"
#include "screen/screen.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_console.hpp"
#include "tests/support/fake_files.hpp"
#include "tests/support/fake_serial_line.hpp"
#include "tests/support/lent_screen.hpp"

namespace rivo::testing {

// The fake host services a whole monitor runs on in fake time, assembled once: clock, screen,
// serial line, console and files, and the one wait that moves fake time on. A wait goes
// straight to the first of: its timeout, the next line end on the line that wakes, the next
// scheduled action, the next turn the world outside asked for, and the end of the run.
// Nothing moves in small steps unless a harness asks for a longest wait.
class FakeHost : private LentScreen {
  public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    explicit FakeHost(double start_seconds_since_midnight = 12 * 3600.0);
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The host services for a monitor, on this serial line or on one that wraps it.
    Host host_on(SerialLine& line) { return Host{screen, line, clock, console, files}; }

    // Runs an action at the first key poll at or after fake time at_s (monotonic seconds);
    // a wait ends there. The key poll hook of a harness calls run_due_actions.
    void at(double at_s, std::function<void()> action);
    void run_due_actions();
    // No wait goes past end_s, so that a run bounded there ends on time (kNever: none).
    void end_waits_at(double end_s) { waits_end_s_ = end_s; }
    // The longest a wait lasts, for a world that wants a turn at a key poll at least this
    // often whatever the monitor does (kNever by default).
    void set_longest_wait(double seconds) { longest_wait_s_ = seconds; }
    // When the world outside next wants a turn at a key poll (kNever: not before something
    // else ends the wait). Asked before every wait; a turn that is due cuts short only the
    // first wait after a key poll, since a wait with no key poll after it (a character pause)
    // cannot give one.
    void set_next_turn(std::function<double()> next_turn_s) {
        next_turn_s_ = std::move(next_turn_s);
    }

    FakeClock clock;

    // Lent from the pool of tests/support/lent_screen.hpp. LentScreen is a base class, so the
    // screen exists before any member is made, whatever order the members are declared in.
    Screen& screen = LentScreen::screen();
    FakeSerialLine serial{clock};
    FakeConsole console;
    FakeFiles files{clock};

  private:
    struct Action {
        double at_s;
        std::function<void()> action;
        bool done = false;
    };
    void wait(double timeout_s);

    std::vector<Action> actions_;
    double waits_end_s_ = kNever;
    double longest_wait_s_ = kNever;
    std::function<double()> next_turn_s_;
    int polls_at_last_turn_ = -1;
};

}  // namespace rivo::testing
