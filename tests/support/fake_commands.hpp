#pragma once

#include <vector>

#include "host/command_runner.hpp"
#include "tests/support/fake_clock.hpp"

namespace rivo::testing {

// A command runner in fake time: keeps every command submitted, with the time it came, and
// runs nothing. A test makes the queue full to see events dropped.
class FakeCommands : public CommandRunner {
  public:
    struct Submitted {
        Command command;
        double at_s;  // the fake clock's monotonic time
    };
    explicit FakeCommands(FakeClock& clock) : clock_(clock) {}
    bool submit(Command command) override {
        if (full) return false;
        submitted.push_back({std::move(command), clock_.now()});
        return true;
    }
    // The value of NAME in the environment of the i-th command; "(unset)" when not set.
    std::string variable(std::size_t i, const std::string& name) const {
        for (const auto& entry : submitted.at(i).command.environment)
            if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
        return "(unset)";
    }

    std::vector<Submitted> submitted;
    bool full = false;

  private:
    FakeClock& clock_;
};

}  // namespace rivo::testing
