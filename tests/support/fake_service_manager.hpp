#pragma once

#include <string>
#include <vector>

#include "host/service_manager.hpp"
#include "tests/support/fake_clock.hpp"

namespace rivo::testing {

// A service manager in fake time: keeps every message with the time it came. The clock is
// the harness's, set once the harness is made.
class FakeServiceManager : public ServiceManager {
  public:
    struct Message {
        std::string text;
        double at_s;  // the fake clock's monotonic time
    };
    explicit FakeServiceManager(double watchdog_s) : watchdog_(watchdog_s) {}
    void notify(const std::string& message) override {
        messages.push_back({message, clock != nullptr ? clock->now() : 0});
    }
    double watchdog_s() const override { return watchdog_; }

    const FakeClock* clock = nullptr;
    std::vector<Message> messages;

  private:
    double watchdog_;
};

}  // namespace rivo::testing
