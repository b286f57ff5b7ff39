#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "programs/monitor/options.hpp"
#include "programs/monitor/outputs.hpp"
#include "context/monitor.hpp"
#include "tests/support/fake_commands.hpp"
#include "tests/support/fake_host.hpp"

namespace rivo::testing {

// A whole monitor over fake host services, its settings file held by the fake file service.
// The outputs an option adds (data log, session record, snapshot file, HTTP view) are built as
// rivo-monitor builds them, writing real files and serving on loopback; by default there are
// none, and the monitor is the plain one.
struct MonitorHarness : FakeHost {
    // With a service manager, the monitor tells it what it tells systemd (READY, STATUS,
    // WATCHDOG, STOPPING), as under NOTIFY_SOCKET.
    explicit MonitorHarness(double start_seconds_since_midnight = 12 * 3600.0,
                            const MonitorOptions& options = {},
                            ServiceManager* service_manager = nullptr);

    // Puts RIVO.SET with these five values, one a line.
    void write_settings(const std::string& port, const std::string& speed, double interval_s,
                        double delay_s, const std::string& spare = "0");
    void write_settings_text(const std::string& bytes);

    // Runs the monitor until the fake clock reaches until_s (monotonic seconds), or until it
    // ends by itself. Returns the exit status; kStopped when the harness stopped it.
    int run_until(double until_s);
    // FakeHost::at runs an action at the first key poll at or after a fake time, e.g. to type
    // keys or to change what the receiver does.
    // Types the keys of text at fake time at_s, one key per character.
    void type_at(double at_s, const std::string& text);

    // Runs start-up and the re-arm step only (no main loop), with check points installed.
    void start();

    static constexpr int kStopped = 99;

    std::ostringstream errors;
    FakeCommands commands{clock};  // runs --on-event's command, in fake time
    MonitorOutputs outputs;
    Host host;
    Monitor monitor{host};
};

}  // namespace rivo::testing
