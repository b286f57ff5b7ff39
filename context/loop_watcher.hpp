#pragma once

#include "context/state.hpp"

namespace rivo {

// Something that follows the line and the clock between reports (the event detector: a port
// gone, a receiver silent, a held-back event whose time has come): called on every pass of the
// main loop, after the received bytes are handled. Registered in Monitor::loop_watchers by the
// program when an option asks for it; like a report output it must neither throw nor wait, and
// it runs no check point, so it changes neither the flow nor its timing.
class LoopWatcher {
  public:
    virtual ~LoopWatcher() = default;
    // state: the monitor's, read only (the update interval in effect, say).
    virtual void on_pass(const State& state) = 0;
};

}  // namespace rivo
