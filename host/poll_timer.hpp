#pragma once

#include "host/clock.hpp"

namespace rivo {

// The periodic poll timer. An expiry is only recorded: the monitor asks at its check points
// whether one is pending and runs the poll scheduler itself. Expiries fall every period
// seconds after the countdown was (re)started, whatever the handler does, and any number of
// them before one is taken count as one.
class PollTimer {
  public:
    explicit PollTimer(Clock& clock) : clock_(clock) {}

    // Sets the period in whole seconds (1 to 86400) and restarts the countdown; any other
    // value fails with "Illegal function call" and leaves period and countdown as they were.
    void set_period(double period_s);
    double period_s() const { return period_s_; }
    bool has_period() const { return period_s_ > 0; }

    // Switching on again changes nothing.
    void switch_on() { on_ = true; }
    bool is_on() const { return on_; }

    // True when an expiry fell due since the last one was taken; takes it.
    bool take_expiry();

    // True when an expiry is due now, without taking it.
    bool expiry_pending();

    // Seconds until the next expiry falls due (0 when one is pending, a large value when the
    // timer cannot fire).
    double seconds_to_next_expiry();

  private:
    void catch_up();

    Clock& clock_;
    double period_s_ = 0;
    double next_due_s_ = 0;
    bool on_ = false;
    bool pending_ = false;
};

}  // namespace rivo
