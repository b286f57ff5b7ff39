#include "tests/support/monitor_harness.hpp"

#include <sstream>

#include "core/monitor_program.hpp"
#include "core/poll_scheduler.hpp"

namespace rivo::testing {

MonitorHarness::MonitorHarness(double start_seconds_since_midnight, const MonitorOptions& options,
                               ServiceManager* service_manager)
    : FakeHost(start_seconds_since_midnight),
      outputs(options, serial, clock, errors, {}, EventServices{&commands, service_manager}),
      host(host_on(outputs.line())) {
    host.line_opened = [this](const State& s) {
        outputs.line_opened(parse_device_string(serial_device_string(s)).path, s.update_interval);
    };
    // The settings options as rivo-monitor takes them; the hint lines name the file as the
    // fake file service holds it.
    host.settings_given = settings_given(options);
    host.settings_given.shown_path.clear();
    outputs.register_in(monitor);
}

void MonitorHarness::write_settings_text(const std::string& bytes) {
    files.put(host.settings_path, bytes);
}

void MonitorHarness::write_settings(const std::string& port, const std::string& speed,
                                    double interval_s, double delay_s, const std::string& spare) {
    std::ostringstream text;
    text << port << "\r\n"
         << speed << "\r\n"
         << interval_s << "\r\n"
         << delay_s << "\r\n"
         << spare << "\r\n";
    write_settings_text(text.str());
}

int MonitorHarness::run_until(double until_s) {
    end_waits_at(until_s);
    console.set_poll_hook([this, until_s] {
        run_due_actions();
        if (clock.now() >= until_s) throw ProgramEnd{kStopped};
    });
    return run_monitor(monitor, errors);
}

void MonitorHarness::type_at(double at_s, const std::string& text) {
    at(at_s, [this, text] { console.type_text(text); });
}

void MonitorHarness::start() {
    install_check_points(monitor);
    start_up(monitor);
    rearm(monitor);
}

}  // namespace rivo::testing
