// rivo-fleet: every receiver a broker tells of, on one page and through one notifier; see
// --help and rivo-fleet(1).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "programs/fleet/fleet_options.hpp"
#include "programs/fleet/fleet_service.hpp"
#include "platform/headless/journal_stream.hpp"
#include "platform/system/spawned_commands.hpp"
#include "notify/journal_lines.hpp"

namespace {

std::atomic<bool> stop_asked{false};

extern "C" void ask_stop(int) {
    stop_asked = true;
}

double utc_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double steady_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    rivo::set_program_name("rivo-fleet");
    const rivo::FleetCommandLine command_line =
        rivo::parse_fleet_options({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!command_line.run) {
        if (command_line.exit_status == 0) {
            std::fputs(command_line.output.c_str(), stdout);
        } else {
            std::cerr << rivo::usage_error_text("rivo-fleet", command_line.error);
        }
        return command_line.exit_status;
    }
    const rivo::FleetOptions& options = command_line.options;
    std::signal(SIGINT, ask_stop);
    std::signal(SIGTERM, ask_stop);
    // A broker's connection that breaks (or a reader of --events - that goes) fails its write,
    // which is said and tried again, never the end of the fleet.
    std::signal(SIGPIPE, SIG_IGN);

    rivo::FleetService::Services services;
    services.utc_now = utc_now;
    services.steady_now = steady_now;
    services.journal_priorities = rivo::standard_error_is_journal();
    std::unique_ptr<rivo::SpawnedCommands> commands;
    if (!options.on_event.empty()) {
        std::string why;
        if (!rivo::is_executable_file(options.on_event, why)) {
            std::cerr << "rivo-fleet: --on-event " << why << '\n';
            return 2;
        }
        const bool priorities = services.journal_priorities;
        commands = std::make_unique<rivo::SpawnedCommands>(
            [priorities](int priority, const std::string& line) {
                const std::string text = rivo::notify::priority_line(priority, line, priorities);
                [[maybe_unused]] const auto n = ::write(2, text.data(), text.size());
            });
        services.commands = commands.get();
    }
    try {
        rivo::FleetService fleet(options, services, std::cerr);
        if (options.once) return fleet.once(std::cout, 10);
        std::cerr << "rivo-fleet: reading " << options.topic_root << "/+/... from the broker at "
                  << rivo::notify::host_port_text(
                         options.mqtt.host, options.mqtt.port_or_default(!options.mqtt_cafile.empty()))
                  << '\n';
        fleet.run([] { return stop_asked.load(); });
    } catch (const std::exception& error) {
        std::cerr << "rivo-fleet: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
