#include "tests/support/fake_console.hpp"

#include <stdexcept>

#include "base/failure.hpp"

namespace rivo::testing {

void FakeConsole::open_graphics() {
    if (!open_failure_.empty()) fail(open_failure_);
    graphics_open_ = true;
}

void FakeConsole::present(const Screen&) {
    ++presents_;
    if (present_hook_) present_hook_();
}

void FakeConsole::wait_for_event(double timeout_s) {
    ++waits_;
    if (!waiter_) throw std::logic_error("FakeConsole: a wait without a waiter never ends");
    waiter_(timeout_s);
}

std::string FakeConsole::poll_key() {
    ++polls_;
    if (poll_hook_) poll_hook_();
    if (keys_.empty()) return {};
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
}

void FakeConsole::type_text(const std::string& text) {
    for (char c : text) keys_.push_back(std::string(1, c));
}

}  // namespace rivo::testing
