#pragma once

#include <deque>
#include <functional>
#include <string>

#include "host/console.hpp"

namespace rivo::testing {

// Scripted keys and no window. Keys are queued and handed out one per poll; an optional hook
// runs on every poll so a test can type in answer to what the screen shows.
class FakeConsole : public Console {
public:
    void open_graphics() override;
    void present(const Screen& screen) override;
    std::string poll_key() override;
    bool close_requested() override { return close_requested_; }
    void discard_keys() override { keys_.clear(); }
    void restore() override { restored_ = true; }

    void type(const std::string& key) { keys_.push_back(key); }
    void type_text(const std::string& text);  // one key per character
    void request_close() { close_requested_ = true; }
    void fail_open_with(std::string message) { open_failure_ = std::move(message); }
    void set_poll_hook(std::function<void()> hook) { poll_hook_ = std::move(hook); }

    bool graphics_open() const { return graphics_open_; }
    bool restored() const { return restored_; }
    int presents() const { return presents_; }
    int polls() const { return polls_; }
    std::size_t keys_left() const { return keys_.size(); }

private:
    std::deque<std::string> keys_;
    std::function<void()> poll_hook_;
    std::string open_failure_;
    bool close_requested_ = false;
    bool graphics_open_ = false;
    bool restored_ = false;
    int presents_ = 0;
    int polls_ = 0;
};

}  // namespace rivo::testing
