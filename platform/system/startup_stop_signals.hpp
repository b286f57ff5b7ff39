#pragma once

#include <memory>

#include "platform/system/stop_signals.hpp"

namespace rivo {

// SIGINT and SIGTERM for a wait of start-up that comes before the console has them (the
// window's console takes them only once its window is open): an output FIFO's open waiting
// for its reader. Without them such a signal would kill the program by its default action;
// with them the wait asks requested() and the program ends with status 0, as at any other
// stop. When the console holds the signals already (headless), they are left to it. Held from
// construction to destruction; the console's own must not be taken meanwhile.
class StartupStopSignals {
  public:
    StartupStopSignals();
    ~StartupStopSignals();
    StartupStopSignals(const StartupStopSignals&) = delete;
    StartupStopSignals& operator=(const StartupStopSignals&) = delete;

    static bool requested() { return StopSignals::requested(); }

  private:
    int wake_fd_ = -1;  // an eventfd the signals write to; nothing waits on it
    std::unique_ptr<StopSignals> signals_;
};

}  // namespace rivo
