#pragma once

#include <functional>
#include <string>

#include "context/heartbeat.hpp"
#include "context/loop_watcher.hpp"
#include "context/report.hpp"
#include "host/clock.hpp"
#include "host/service_manager.hpp"

namespace rivo::notify {

// Tells the service manager how the monitor is: READY=1 at the main loop's first pass (the
// port is open by then), STATUS= with the lock state whenever that text changes, WATCHDOG=1
// at the check points of a main flow that moves on (every quarter of the watchdog's time), and
// STOPPING=1 when the monitor stops. A loop held anywhere stops the pings, and the manager
// kills and restarts the monitor once its watchdog time has passed.
class ServiceStatus : public ReportOutput, public LoopWatcher, public Heartbeat {
  public:
    // port_open: whether the serial port is open now (the line's own view).
    ServiceStatus(ServiceManager& manager, Clock& clock, std::function<bool()> port_open);

    void on_pass(const State& state) override;
    void publish(const StatusReport& report, const Screen& picture) override;
    void beat() override;
    // STOPPING=1, with what stopped the monitor as its status.
    void stopping(const std::string& why);

    bool ready() const { return ready_; }
    // Whether the manager keeps a watchdog, which the check points' beats are for.
    bool keeps_watchdog() const { return ping_every_s_ > 0; }

  private:
    void say_status(const std::string& status);

    ServiceManager& manager_;
    Clock& clock_;
    std::function<bool()> port_open_;
    double ping_every_s_ = 0;  // a quarter of the watchdog's time; 0: no watchdog
    double last_ping_s_ = 0;
    bool ready_ = false;
    bool stopped_ = false;
    std::string lock_status_;  // from the last whole report; empty before one
    std::string status_;       // the STATUS= last sent
};

// The status line for a report's lock state and the port: "LOCKED, 9 satellites tracked",
// "port gone (last report: HOLD, 3 satellites tracked)", "waiting for the first status report".
std::string service_status_text(const std::string& lock_status, bool port_open);

}  // namespace rivo::notify
