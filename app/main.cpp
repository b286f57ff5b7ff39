// rivo-monitor: the status monitor on the real host services. It takes no arguments: the
// settings come from RIVO.SET in the current directory.
#include <iostream>

#include "core/monitor.hpp"
#include "core/monitor_program.hpp"
#include "host/platform/sdl_console.hpp"
#include "host/platform/system_clock.hpp"
#include "host/platform/system_files.hpp"
#include "host/platform/termios_serial_line.hpp"
#include "host/screen.hpp"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::cerr << "usage: " << argv[0]
                  << "\nrivo-monitor takes no arguments: it reads RIVO.SET in the current "
                     "directory (see rivo-monitor(1)).\n";
        return 2;
    }
    rivo::Screen screen;
    rivo::SystemClock clock;
    rivo::TermiosSerialLine serial;
    rivo::SdlConsole console(clock);
    rivo::SystemFiles files;
    rivo::Host host{screen, serial, clock, console, files};
    rivo::Monitor monitor(host);
    return rivo::run_monitor(monitor, std::cerr);
}
