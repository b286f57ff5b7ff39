#include "core/monitor_program.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "base/priority_lines.hpp"
#include "base/text.hpp"
#include "core/key_commands.hpp"
#include "core/poll_scheduler.hpp"
#include "core/settings_file.hpp"
#include "core/status_report.hpp"
#include "display/screen_frame.hpp"
#include "host/device_string.hpp"
#include "link/command_sender.hpp"
#include "link/reply_gathering.hpp"
#include "receiver/commands.hpp"

namespace rivo {

namespace {

constexpr const char* kIntroLines[] = {
    "",
    "Simple OKA RIVO Status monitor for older computers",
    "",
    kAuthorCredit,
    "",
    "Edit RIVO.SET for COM Port and Update Rate",
    "before starting program for the first time.",
    "",
    "Press ESC to quit...",
    "",
};

// Palette changes of start-up, in order: cream background, pink, black, white.
constexpr struct {
    int attribute;
    std::uint32_t packed;
} kStartPalette[] = {{0, 0x3A3F3F}, {14, 0x28283F}, {15, 0x000000}, {1, 0x3F3F3F}};

constexpr double kMinimumUpdateInterval = 12;
// Sleeping at least this long keeps every idle pass moving time on, however close the expiry.
constexpr double kShortestSleepS = 0.0001;
// The idle main loop's wait when no expiry can come (the timer refused its period): keys, the
// window and received line ends still end it at once.
constexpr double kLongestIdleWaitS = 1;
// The fatal report's wait for its key; the key or the window's closing ends it at once.
constexpr double kKeyWaitS = 1;

// The fatal error report: message, empty line, prompt, one key, screen given back.
int fatal_report(Monitor& m, const Failure& failure, std::ostream& errors) {
    const std::string message = failure.what();
    // The line a user can act on (which file, which line, why) stands above the message.
    if (const auto* hinted = dynamic_cast<const HintedFailure*>(&failure);
        hinted != nullptr && !hinted->hint().empty()) {
        errors << Priority::err << "rivo-monitor: " << hinted->hint() << '\n';
    }
    errors << Priority::err << "rivo-monitor: " << message << '\n';
    if (!m.graphics_open) return 1;  // nowhere to show the report: standard error has it
    Screen& screen = m.host.screen;
    if (screen.cursor_column() != 1) screen.print_line("");
    screen.print_line(message);
    m.host.serial.close();
    screen.print_line("");
    screen.print("Hit any key to return to system");
    m.host.console.discard_keys();
    while (m.host.console.poll_key().empty() && !m.host.console.close_requested()) {
        m.host.console.present(screen);
        m.host.console.wait_for_event(kKeyWaitS);
    }
    m.host.console.restore();
    return 1;
}

}  // namespace

std::string serial_device_string(const State& s) {
    return device_string_for(s.port_name, s.line_speed);
}

void start_up(Monitor& m) {
    State& s = m.state;
    SettingsOrigins origins;  // where the port name and line speed came from, for a hint
    Screen& screen = m.host.screen;
    Flow& f = m.flow;
    f.step([&] { screen.clear(); });
    f.step([&] {
        m.host.console.open_graphics();
        m.graphics_open = m.host.console.has_window();
    });
    // The screen model's text grid is always 80 columns by 30 rows: there is no text mode to
    // switch to. No step stands for it, and none is needed as a check point: the poll timer is
    // not on before the re-arm step, so start-up's check points only present the screen.
    f.step([&] { screen.set_colour(1); });
    f.step([&] {
        screen.locate(1, 1);
        for (const char* line : kIntroLines) screen.print_line(line);
    });
    f.step([&] {
        for (const auto& entry : kStartPalette) screen.set_palette(entry.attribute, entry.packed);
    });
    f.step([&] { screen.set_colour(15); });
    f.step([&] {
        s.sky_centre_x = 325;
        s.sky_centre_y = 402;
        s.bar_corner_x = 198;
        s.bar_corner_y = 442;
    });
    f.step([&] {
        // A settings file that is a pipe or a FIFO may keep start-up waiting for its data: the
        // window stays drawn meanwhile, and closing it (or SIGINT, SIGTERM) ends the program
        // as ESC would.
        // Fields given on the command line stand in for the file's.
        const Settings settings = read_start_up_settings(
            m.host.files, m.host.settings_path, m.host.settings_given,
            [&] {
                m.host.console.present(screen);
                m.host.console.wait_for_event(0);  // looks at the window's events, waits not at all
                if (m.host.console.close_requested()) throw ProgramEnd{0};
            },
            origins);
        s.port_name = settings.port_name;
        s.line_speed = settings.line_speed;
        s.update_interval = settings.update_interval;
        s.character_delay = settings.character_delay;
        s.spare_field = settings.spare_field;
    });
    f.step_if([&] { return s.update_interval < kMinimumUpdateInterval; },
              [&] { f.step([&] { s.update_interval = kMinimumUpdateInterval; }); });
    f.step([&] {
        s.chart_column = 3;
        s.reply_complete = 1;
        s.chart_wrapped = 0;
    });
    f.step([&] { draw_screen_frame(m); });
    f.step([&] {
        try {
            m.host.serial.open(serial_device_string(s));
        } catch (const Failure& failure) {
            const Settings used{s.port_name, s.line_speed, 0, 0, ""};
            throw HintedFailure(failure.what(), port_open_hint(failure.what(), used, origins));
        }
        if (m.host.line_opened) m.host.line_opened(s);
    });
    f.step([&] { f.install_recovery(); });
}

void rearm(Monitor& m) {
    State& s = m.state;
    m.flow.step([&] { m.timer.set_period(whole_number(s.update_interval / 4.0)); });
    m.flow.step([&] { m.timer.switch_on(); });
    m.flow.step([&] { s.command_text = receiver::kClearCommand; });
    m.flow.step([&] { send_command(m); });
}

void main_loop(Monitor& m) {
    State& s = m.state;
    Console& console = m.host.console;
    for (;;) {
        gather_replies(m);
        for (LoopWatcher* watcher : m.loop_watchers) watcher->on_pass(s);
        m.flow.step([&] {
            s.last_key = console.poll_key();
            // Closing the window ends the program like ESC.
            if (s.last_key.empty() && console.close_requested()) s.last_key.assign(1, '\x1b');
        });
        KeyAction action = KeyAction::kNone;
        m.flow.step([&] { action = key_action(m); });
        if (action == KeyAction::kSpeedEntry) return;
        // Nothing to do until a line end, a key or window event, or the next expiry comes: give
        // the processor away in the one wait that any of them ends. An expiry that falls during
        // the wait is run at the first check point after it, as anywhere else.
        if (s.last_key.empty()) {
            const double until_expiry =
                m.timer.is_on() ? m.timer.seconds_to_next_expiry() : kLongestIdleWaitS;
            console.wait_for_event(std::clamp(until_expiry, kShortestSleepS, kLongestIdleWaitS));
        }
    }
}

int run_monitor(Monitor& m, std::ostream& errors) {
    install_check_points(m);
    install_status_report(m);
    // The line end that completes a reply ends the console's wait, from the line's own thread.
    m.host.serial.set_wake([&console = m.host.console] { console.wake(); },
                           {std::string(receiver::kPrompt), std::string(receiver::kErrorPrompt)});
    try {
        try {
            start_up(m);
        } catch (const Failure& failure) {
            return fatal_report(m, failure, errors);
        }
        for (;;) {
            rearm(m);
            main_loop(m);
        }
    } catch (const ProgramEnd& end) {
        m.host.serial.close();
        m.host.console.restore();
        return end.status;
    }
}

}  // namespace rivo
