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

    // The character pause reads the time of day several times a second: the local time of the
    // last whole second read and the text of the last second shown are kept, so that a reading
    // within the same second needs neither localtime_r nor formatting. The monitor's thread
    // alone reads them.
    long long local_second_ = -1;  // the system time's whole second last converted
    double local_day_s_ = 0;       // its local seconds since midnight
    double text_second_ = -1;      // the rounded second time_text_ shows
    std::string text_;
};

}  // namespace rivo
