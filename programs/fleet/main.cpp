// rivo-fleet: every receiver a broker tells of, on one page and through one notifier; see
// --help and rivo-fleet(1).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "base/priority_lines.hpp"
#include "programs/fleet/fleet_options.hpp"
#include "programs/fleet/fleet_service.hpp"
#include "platform/headless/journal_stream.hpp"
#include "platform/system/spawned_commands.hpp"
#include "platform/system/standard_error_queue.hpp"

namespace {

// What standard error may take to write the last lines at the end.
constexpr double kStandardErrorGrace_s = 0.25;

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
    // Every line goes through one queue that never makes the fleet wait, each with its
    // priority for the journal, as the monitor's do.
    rivo::StandardErrorQueue standard_error(2, rivo::standard_error_is_journal());
    rivo::StandardErrorQueue::install(&standard_error);
    rivo::PriorityLineStream errors([&standard_error](rivo::Priority priority, const std::string& line) {
        standard_error.say(priority, line);
    });
    const auto leave = [&](int status) {
        errors.flush();
        standard_error.finish(kStandardErrorGrace_s);
        return status;
    };
    const rivo::FleetCommandLine command_line =
        rivo::parse_fleet_options({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!command_line.run) {
        if (command_line.exit_status == 0) {
            std::fputs(command_line.output.c_str(), stdout);
        } else {
            errors << rivo::usage_error_text("rivo-fleet", command_line.error);
        }
        return leave(command_line.exit_status);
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
    std::unique_ptr<rivo::SpawnedCommands> commands;
    if (!options.on_event.empty()) {
        std::string why;
        if (!rivo::is_executable_file(options.on_event, why)) {
            errors << rivo::Priority::err << "rivo-fleet: --on-event " << why << '\n';
            return leave(2);
        }
        commands = std::make_unique<rivo::SpawnedCommands>(
            [&standard_error](int priority, const std::string& line) {
                standard_error.say(static_cast<rivo::Priority>(priority), line);
            });
        services.commands = commands.get();
    }
    int status = 0;
    try {
        rivo::FleetService fleet(options, services, errors);
        if (options.once) {
            status = fleet.once(std::cout, 10);
        } else {
            errors << "rivo-fleet: reading " << options.topic_root << "/+/... from the broker at "
                   << rivo::notify::host_port_text(
                          options.mqtt.host,
                          options.mqtt.port_or_default(!options.mqtt_cafile.empty()))
                   << '\n';
            fleet.run([] { return stop_asked.load(); });
        }
    } catch (const std::exception& error) {
        errors << rivo::Priority::err << "rivo-fleet: " << error.what() << '\n';
        status = 2;
    }
    return leave(status);
}
