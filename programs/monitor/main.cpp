// rivo-monitor: the status monitor on the real host services. Without options it reads
// RIVO.SET in the current folder and writes nothing; see --help and rivo-monitor(1).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "base/command_line.hpp"
#include "base/priority_lines.hpp"
#include "context/monitor.hpp"
#include "core/monitor_program.hpp"
#include "host/device_string.hpp"
#include "platform/headless/headless_console.hpp"
#include "platform/headless/journal_stream.hpp"
#include "platform/serial/termios_serial_line.hpp"
#include "platform/system/notify_socket.hpp"
#include "platform/system/spawned_commands.hpp"
#include "platform/system/standard_error_queue.hpp"
#include "platform/system/startup_stop_signals.hpp"
#include "platform/system/stop_signals.hpp"
#include "platform/system/system_clock.hpp"
#include "platform/system/system_files.hpp"
#include "platform/window/sdl_console.hpp"
#include "programs/monitor/options.hpp"
#include "programs/monitor/outputs.hpp"
#include "screen/screen.hpp"

namespace {

// What the program gives standard error at its end to write what it still holds: an end by
// SIGTERM stays well within a second however standard error is read.
constexpr double kStandardErrorGrace_s = 0.25;

}  // namespace

int main(int argc, char** argv) {
    rivo::set_program_name("rivo-monitor");
    // Every line of the program's own goes through one queue that never makes it wait, each
    // with its priority for the journal.
    rivo::StandardErrorQueue standard_error(2, rivo::standard_error_is_journal());
    rivo::StandardErrorQueue::install(&standard_error);
    rivo::PriorityLineStream errors(
        [&standard_error](rivo::Priority priority, const std::string& line) {
            standard_error.say(priority, line);
        });
    const auto leave = [&](int status) {
        errors.flush();
        standard_error.finish(kStandardErrorGrace_s);
        return status;
    };
    const rivo::MonitorCommandLine command_line =
        rivo::parse_monitor_options({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!command_line.run) {
        if (command_line.exit_status == 0) {
            std::fputs(command_line.output.c_str(), stdout);
        } else {
            errors << rivo::Priority::err
                   << rivo::usage_error_text("rivo-monitor", command_line.error);
        }
        return leave(command_line.exit_status);
    }
    const rivo::MonitorOptions& options = command_line.options;

    rivo::SystemClock clock;
    // Headless, the stop signals are taken from here on, so one during start-up is not lost.
    std::unique_ptr<rivo::Console> console;
    if (options.headless) {
        console = std::make_unique<rivo::HeadlessConsole>();
    } else {
        auto window = std::make_unique<rivo::SdlConsole>(clock);
        window->set_no_display_hint(
            "rivo-monitor: to run without a display, start it with --headless (and --http "
            "[ADDRESS:]PORT or --snapshot FILE to see the picture)");
        console = std::move(window);
    }
    rivo::TermiosSerialLine serial;
    // The notify command is checked before anything opens: one that cannot run is refused now,
    // not at the first lock lost.
    std::unique_ptr<rivo::SpawnedCommands> commands;
    rivo::EventServices event_services;
    if (!options.on_event.empty()) {
        std::string why;
        if (!rivo::is_executable_file(options.on_event, why)) {
            errors << rivo::Priority::err << "rivo-monitor: --on-event " << why << '\n';
            return leave(1);
        }
        commands = std::make_unique<rivo::SpawnedCommands>(
            [&standard_error](int priority, const std::string& line) {
                standard_error.say(static_cast<rivo::Priority>(priority), line);
            });
        event_services.commands = commands.get();
    }
    // Under a service manager that asked for them (Type=notify), the monitor says when it is
    // ready, how the receiver is, that its loop moves on, and that it stops.
    std::unique_ptr<rivo::NotifySocket> service_manager;
    try {
        service_manager = rivo::NotifySocket::from_environment();
    } catch (const std::exception& error) {
        errors << rivo::Priority::err << "rivo-monitor: " << error.what() << '\n';
        return leave(1);
    }
    event_services.service_manager = service_manager.get();
    std::optional<rivo::MonitorOutputs> outputs;
    try {
        {
            // While a FIFO named by --log or --record waits for its reader, a stop signal
            // ends the program with status 0 (with a window, before the window takes the
            // signals); so does one that came while the files opened, once they are given
            // back.
            std::optional<rivo::StartupStopSignals> stop_signals;
            if (!options.log_path.empty() || !options.record_path.empty() ||
                !options.events_path.empty())
                stop_signals.emplace();
            outputs.emplace(options, serial, clock, errors, &rivo::StartupStopSignals::requested,
                            event_services);
        }
        if (rivo::StartupStopSignals::requested()) return leave(0);
    } catch (const rivo::outputs::StoppedWhileOpening&) {
        return leave(0);
    } catch (const std::exception& error) {
        errors << rivo::Priority::err << "rivo-monitor: " << error.what() << '\n';
        return leave(1);
    }

    rivo::Screen screen;
    rivo::SystemFiles files;
    rivo::Host host{screen,
                    outputs->line(),
                    clock,
                    *console,
                    files,
                    options.settings_path,
                    rivo::settings_given(options)};
    host.line_opened = [&options, &outputs, &errors](const rivo::State& s) {
        const rivo::SerialDevice device = rivo::parse_device_string(rivo::serial_device_string(s));
        if (options.headless) {
            errors << rivo::Priority::info << "rivo-monitor: "
                   << rivo::headless_start_line(options, device.path, device.speed_bps,
                                                s.update_interval)
                   << '\n';
        }
        outputs->line_opened(device.path, s.update_interval);
    };
    rivo::Monitor monitor(host);
    outputs->register_in(monitor);
    const int status = rivo::run_monitor(monitor, errors);
    outputs->stopping(rivo::StopSignals::requested() ? "SIGINT or SIGTERM"
                      : options.headless             ? "stopped"
                                                     : "ESC or the window closed");
    // A client may hold one of the view's threads for up to a timeout; the program does not
    // wait for it: it ends at once, without the destructors the thread could still be using.
    const bool stopped = outputs->stop_within(0.5);
    leave(status);
    if (!stopped) std::_Exit(status);
    return status;
}
