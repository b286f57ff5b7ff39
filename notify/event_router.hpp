#pragma once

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
    explicit EventRouter(double notify_after_s);

    void add_immediate(analysis::EventListener& listener);
    void add_held_back(analysis::EventListener& listener);

    void on_event(const analysis::Event& event) override;
    // Passes on the held-back events whose time has come; the monitor calls it on every pass
    // of its main loop with the host time.
    void release_due(double host_utc_s) { hold_back_.release_due(host_utc_s); }

    const HoldBack& hold_back() const { return hold_back_; }

  private:
    std::vector<analysis::EventListener*> immediate_, held_back_;
    HoldBack hold_back_;
};

}  // namespace rivo::notify
