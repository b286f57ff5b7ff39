#pragma once

#include <functional>
#include <string>

#include "analysis/event.hpp"

namespace rivo::notify {

// A line for standard error with its syslog priority: the sink writes it whole, starting it
// with "<N>" when standard error is the journal's stream.
using LineSink = std::function<void(int priority, const std::string& line)>;

// The line a headless monitor writes for each event on standard error:
// "rivo-monitor: lock_lost: gps1: lock lost, now HOLD"; program names the one that writes it.
std::string event_line(const analysis::Event& event, const std::string& program = "rivo-monitor");

class JournalLines : public analysis::EventListener {
  public:
    explicit JournalLines(LineSink sink, std::string program = "rivo-monitor")
        : sink_(std::move(sink)), program_(std::move(program)) {}
    void on_event(const analysis::Event& event) override {
        sink_(event.priority, event_line(event, program_));
    }

  private:
    LineSink sink_;
    std::string program_;
};

}  // namespace rivo::notify
