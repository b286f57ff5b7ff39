#include "tests/support/fake_host.hpp"

#include <algorithm>
#include <utility>

namespace rivo::testing {

FakeHost::FakeHost(double start_seconds_since_midnight) : clock(start_seconds_since_midnight) {
    console.set_waiter([this](double timeout_s) { wait(timeout_s); });
}

void FakeHost::at(double at_s, std::function<void()> action) {
    actions_.push_back({at_s, std::move(action)});
}

void FakeHost::run_due_actions() {
    // By index: an action may schedule another.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!actions_[i].done && clock.now() >= actions_[i].at_s) {
            actions_[i].done = true;
            const std::function<void()> action = actions_[i].action;
            action();
        }
    }
}

void FakeHost::wait(double timeout_s) {
    const double now = clock.now();
    double wait_s = std::min(timeout_s, longest_wait_s_);
    // Actions already due run at the next key poll; only those still to come end a wait.
    for (const Action& a : actions_) {
        if (!a.done && a.at_s > now) wait_s = std::min(wait_s, a.at_s - now);
    }
    if (waits_end_s_ > now) wait_s = std::min(wait_s, waits_end_s_ - now);
    if (next_turn_s_ && console.polls() != polls_at_last_turn_) {
        const double turn_s = next_turn_s_();
        if (turn_s < now + wait_s) {
            wait_s = std::max(turn_s - now, 0.0);
            polls_at_last_turn_ = console.polls();
        }
    }
    serial.wait_for_bytes(clock, wait_s);
}

}  // namespace rivo::testing
