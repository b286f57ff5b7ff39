#include "notify/service_status.hpp"

#include "base/number_text.hpp"
#include "receiver/lock_states.hpp"

namespace rivo::notify {

std::string service_status_text(const std::string& lock_status, bool port_open) {
    if (!port_open)
        return lock_status.empty() ? "port gone" : "port gone (last report: " + lock_status + ")";
    return lock_status.empty() ? "waiting for the first status report" : lock_status;
}

ServiceStatus::ServiceStatus(ServiceManager& manager, Clock& clock, std::function<bool()> port_open)
    : manager_(manager), clock_(clock), port_open_(std::move(port_open)) {
    // A quarter of the watchdog's time: the idle loop passes at least once a second, so a ping
    // is never later than a quarter and a second, well within the time for any watchdog of 2 s
    // or more.
    if (manager_.watchdog_s() > 0) ping_every_s_ = manager_.watchdog_s() / 4;
}

void ServiceStatus::on_pass(const State&) {
    if (stopped_) return;
    if (!ready_) {
        ready_ = true;
        status_ = service_status_text(lock_status_, port_open_());
        last_ping_s_ = clock_.monotonic_s();
        manager_.notify("READY=1\nSTATUS=" + status_);
        return;
    }
    // The port going or coming back changes the status between reports.
    const std::string status = service_status_text(lock_status_, port_open_());
    if (status != status_) say_status(status);
    beat();
}

void ServiceStatus::publish(const StatusReport& report, const Screen&) {
    if (!report.complete) return;
    lock_status_ = std::string(receiver::lock_word(report.lock_code)) + ", " +
                   number_text(report.track_count) + " satellites tracked";
    if (!ready_ || stopped_) return;
    const std::string status = service_status_text(lock_status_, port_open_());
    if (status != status_) say_status(status);
}

void ServiceStatus::beat() {
    if (!ready_ || stopped_ || ping_every_s_ <= 0) return;
    const double now_s = clock_.monotonic_s();
    if (now_s - last_ping_s_ < ping_every_s_) return;
    last_ping_s_ = now_s;
    manager_.notify("WATCHDOG=1");
}

void ServiceStatus::stopping(const std::string& why) {
    if (stopped_) return;
    stopped_ = true;
    manager_.notify("STOPPING=1\nSTATUS=stopping: " + why);
}

void ServiceStatus::say_status(const std::string& status) {
    status_ = status;
    manager_.notify("STATUS=" + status);
}

}  // namespace rivo::notify
