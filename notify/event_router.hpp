#pragma once

#include <functional>
#include <vector>

#include "analysis/event.hpp"
#include "notify/hold_back.hpp"

namespace rivo::notify {

// Where the detector's events go: to the immediate listeners at once (the journal lines, the
// events file, the web view) and to the held-back ones (the notify command, the MQTT event
// topic) through the hold-back of --notify-after. Runs on the main loop's thread; a listener
// must neither throw nor wait.
class EventRouter : public analysis::EventListener {
  public:
    // steady_now: the clock the hold is counted on (the monitor's monotonic one, so a step of
    // the host clock neither shortens nor lengthens it); none: the events' host times.
    explicit EventRouter(double notify_after_s, std::function<double()> steady_now = {});

    void add_immediate(analysis::EventListener& listener);
    void add_held_back(analysis::EventListener& listener);

    void on_event(const analysis::Event& event) override;
    // Passes on the held-back events whose time has come, on steady_now's clock (or the host
    // time without it); the monitor calls it on every pass of its main loop.
    void release_due(double now_s) { hold_back_.release_due(now_s); }

    const HoldBack& hold_back() const { return hold_back_; }

  private:
    std::vector<analysis::EventListener*> immediate_, held_back_;
    std::function<double()> steady_now_;
    HoldBack hold_back_;
};

}  // namespace rivo::notify
