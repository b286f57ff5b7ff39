#pragma once

#include <memory>
#include <string>

#include "host/console.hpp"
#include "platform/system/stop_signals.hpp"

namespace rivo {

// The console of a monitor that runs as a service: no window and no keys. The picture is still
// drawn in the screen model (the outputs show it); SIGINT and SIGTERM end the program as ESC
// does, with status 0, and end any wait at once. Only one may exist at a time: it owns the two
// signals' handlers from construction (so a signal during start-up is not lost) until
// destruction. Its wait sleeps on an eventfd that wake() and the signals write to.
// SIGHUP never ends it: a service's manager or a closed terminal sends it, and a monitor with
// files to reopen puts its own handler in place afterwards; until then it is ignored.
class HeadlessConsole : public Console {
  public:
    HeadlessConsole();
    ~HeadlessConsole() override;
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    void open_graphics() override {}
    void present(const Screen&) override {}
    void wait_for_event(double timeout_s) override;
    void wake() override;
    std::string poll_key() override { return ""; }
    bool close_requested() override;  // true once SIGINT or SIGTERM came
    void discard_keys() override {}
    void restore() override {}
    bool has_window() const override { return false; }

  private:
    int wake_fd_;  // an eventfd: wake() and the stop signals write it, the wait polls it
    bool hangup_ignored_ = false;  // SIGHUP had its default action, and is ignored by us
    std::unique_ptr<StopSignals> stop_signals_;
};

}  // namespace rivo
