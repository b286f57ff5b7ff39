#pragma once

#include <string>

namespace rivo {

// The service manager the monitor runs under, told how it is (systemd's notify protocol:
// "READY=1", "STATUS=...", "WATCHDOG=1", "STOPPING=1"): the real one a datagram socket named
// by NOTIFY_SOCKET (platform/system/notify_socket.hpp), a fake in tests. There is none unless the
// environment names one.
class ServiceManager {
  public:
    virtual ~ServiceManager() = default;
    // Sends one message of NAME=VALUE lines. Never waits, never throws: a manager that does
    // not take it now misses it.
    virtual void notify(const std::string& message) = 0;
    // How long the manager waits for a WATCHDOG=1 before it takes the monitor for hung; 0
    // when it keeps no watchdog.
    virtual double watchdog_s() const = 0;
};

}  // namespace rivo
