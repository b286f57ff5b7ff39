#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context/flow.hpp"
#include "context/loop_watcher.hpp"
#include "context/report.hpp"
#include "context/state.hpp"
#include "host/clock.hpp"
#include "host/console.hpp"
#include "host/file_service.hpp"
#include "host/poll_timer.hpp"
#include "screen/screen.hpp"
#include "host/serial_line.hpp"

namespace rivo {

// Settings fields the command line gives in place of the settings file's, and what the hint
// lines of a settings mistake name. Empty by default: the file alone decides, as always.
struct SettingsFromCommandLine {
    std::optional<std::string> port_name{};
    std::optional<std::string> line_speed{};
    std::optional<float> update_interval{};
    std::optional<float> character_delay{};
    // A missing file is no failure: the example file's values stand in for it (a port is
    // given and no file was named).
    bool file_optional = false;
    bool file_named = false;   // the file was named on the command line, not looked up
    std::string shown_path{};  // the file's full path for the hint lines; empty: as opened
};

// The host services the monitor runs on: real ones in rivo-monitor, fakes in tests.
struct Host {
    Screen& screen;
    SerialLine& serial;
    Clock& clock;
    Console& console;
    FileService& files;
    std::string settings_path = "RIVO.SET";  // looked up in the current directory
    SettingsFromCommandLine settings_given{};
    // Called once start-up has opened the serial line, with the settings in effect (the
    // headless monitor says then what it does); none by default.
    std::function<void(const State&)> line_opened{};
};

// The whole monitor: its state, its host and its flow, passed to every routine.
struct Monitor {
    explicit Monitor(Host& h) : host(h), timer(h.clock) {}

    State state;
    Host& host;
    PollTimer timer;
    Flow flow;
    bool scheduler_running = false;  // expiries wait while the scheduler runs
    bool sender_busy = false;        // expiries wait while the main flow transmits
    bool graphics_open = false;      // whether the window is up to show a fatal report

    // Where drawn reports go besides the screen; empty unless an option asked for an output.
    std::vector<ReportOutput*> outputs;
    long long reports_drawn = 0;  // status reports drawn since start
    // Line events (a hang-up, a failed read) seen so far, and how many had been seen when the
    // reply buffer took its first byte: a reply with one inside it is no whole reply.
    unsigned long long line_events = 0;
    unsigned long long line_events_at_reply_start = 0;
    unsigned long long hang_ups_seen = 0;
    // What follows the line between reports; empty unless an option asked for events.
    std::vector<LoopWatcher*> loop_watchers;
};

}  // namespace rivo
