// rivo-monitor: the status monitor on the real host services. Without options it reads
// RIVO.SET in the current folder and writes nothing; see --help and rivo-monitor(1).
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>

#include "app/options.hpp"
#include "app/outputs.hpp"
#include "core/monitor.hpp"
#include "core/monitor_program.hpp"
#include "host/platform/sdl_console.hpp"
#include "host/platform/system_clock.hpp"
#include "host/platform/system_files.hpp"
#include "host/platform/termios_serial_line.hpp"
#include "host/screen.hpp"

int main(int argc, char** argv) {
    const rivo::MonitorCommandLine command_line =
        rivo::parse_monitor_options({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!command_line.run) {
        if (command_line.exit_status == 0) {
            std::fputs(command_line.output.c_str(), stdout);
        } else {
            std::cerr << "rivo-monitor: " << command_line.error << '\n';
        }
        return command_line.exit_status;
    }
    const rivo::MonitorOptions& options = command_line.options;

    rivo::SystemClock clock;
    std::optional<rivo::MonitorOutputs> outputs;
    try {
        outputs.emplace(options, clock, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "rivo-monitor: " << error.what() << '\n';
        return 1;
    }

    rivo::Screen screen;
    rivo::TermiosSerialLine serial;
    rivo::SdlConsole console(clock);
    rivo::SystemFiles files;
    rivo::Host host{screen, outputs->line(serial), clock, console, files, options.settings_path};
    rivo::Monitor monitor(host);
    outputs->register_in(monitor);
    return rivo::run_monitor(monitor, std::cerr);
}
