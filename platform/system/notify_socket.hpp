#pragma once

#include <memory>
#include <string>

#include "host/service_manager.hpp"

namespace rivo {

// The service manager's notify socket: NOTIFY_SOCKET names a datagram socket (a path, or
// "@name" in the abstract namespace), WATCHDOG_USEC the watchdog's time, for this process
// when WATCHDOG_PID is unset or names it. Each message is one datagram, sent without waiting
// on one socket kept for the run: a manager that reads nothing costs the monitor nothing.
class NotifySocket : public ServiceManager {
  public:
    // The one the environment names; none when NOTIFY_SOCKET is unset or empty. Throws
    // std::runtime_error with the reason when it names one that cannot be used.
    static std::unique_ptr<NotifySocket> from_environment();

    NotifySocket(const std::string& address, double watchdog_s);
    ~NotifySocket() override;
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    void notify(const std::string& message) override;
    double watchdog_s() const override { return watchdog_s_; }

  private:
    int fd_ = -1;
    std::string address_;  // the sockaddr_un's bytes
    double watchdog_s_ = 0;
};

}  // namespace rivo
