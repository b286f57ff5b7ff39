#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context/flow.hpp"
#include "context/heartbeat.hpp"
#include "context/loop_watcher.hpp"
#include "context/report.hpp"
#include "context/state.hpp"
#include "host/clock.hpp"
#include "host/console.hpp"
#include "host/file_service.hpp"
#include "host/poll_timer.hpp"
#include "host/serial_line.hpp"
#include "screen/screen.hpp"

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

// The whole monitor: its state, its host and its flow, passed to every routine. Who writes the
// state's fields is said beside them (context/state.hpp); the record's own below.
struct Monitor {
    explicit Monitor(Host& h) : host(h), timer(h.clock) {}

    State state;
    Host& host;
    PollTimer timer;
    Flow flow;
    // Expiries wait while the scheduler runs (set by core/poll_scheduler) and while the main
    // flow transmits (set by link/command_sender).
    bool scheduler_running = false;
    bool sender_busy = false;
    bool graphics_open = false;  // whether the window is up to show a fatal report (start-up)

    // Where drawn reports go besides the screen; empty unless an option asked for an output.
    // Filled by the program before start (programs/monitor/outputs), then only read.
    std::vector<ReportOutput*> outputs;
    long long reports_drawn = 0;  // status reports drawn since start (decode/report_handoff)
    // Line events (a hang-up, a failed read) seen so far, and how many had been seen when the
    // reply buffer took its first byte: a reply with one inside it is no whole reply. Written by
    // reply gathering (link/reply_gathering) alone.
    unsigned long long line_events = 0;
    unsigned long long line_events_at_reply_start = 0;
    unsigned long long hang_ups_seen = 0;
    // What follows the line between reports; empty unless an option asked for events. Filled by
    // the program before start, like the outputs.
    std::vector<LoopWatcher*> loop_watchers;
    // Told at every check point; none unless the service manager keeps a watchdog.
    Heartbeat* heartbeat = nullptr;
    // The handling of a status screen that reply dispatch found: core's status_report, which
    // the link below it cannot name (install_status_report puts it here, at start).
    void (*status_report)(Monitor&) = nullptr;
};

}  // namespace rivo
