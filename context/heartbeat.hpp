#pragma once

namespace rivo {

// What is told at every check point that the main flow moves on (the service manager's
// watchdog): a step that hangs, or a loop that stops, tells nothing, and that is the news.
// Registered in Monitor::heartbeat by the program when the service manager asks for it; it
// must neither throw nor wait, and it runs at every check point, so it costs a clock read.
class Heartbeat {
  public:
    virtual ~Heartbeat() = default;
    virtual void beat() = 0;
};

}  // namespace rivo
