#pragma once

#include "host/clock.hpp"

namespace rivo {

// The machine's clock: local time of day for the clock and the time text, the steady clock for
// countdowns, and real sleeps.
class SystemClock : public Clock {
  public:
    double seconds_since_midnight() override;
    std::string time_text() override;
    double monotonic_s() override;
    double utc_s() override;
    void sleep_s(double seconds) override;  // nothing for zero, negative or NaN

  private:
    double exact_seconds_since_midnight();
};

}  // namespace rivo
