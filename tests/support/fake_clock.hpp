#pragma once

#include <string>

#include "host/clock.hpp"

namespace rivo::testing {

// Manual time: starts at a given local time of day and moves only by advance() and sleep_s().
class FakeClock : public Clock {
  public:
    explicit FakeClock(double start_seconds_since_midnight = 12 * 3600.0)
        : day_start_(start_seconds_since_midnight) {}

    double seconds_since_midnight() override;
    std::string time_text() override;
    double monotonic_s() override { return now_; }
    // Fake wall-clock time: a fixed day (2026-01-01 UTC) plus the fake time of day.
    double utc_s() override { return kFakeDayUtcS + day_start_ + now_ + utc_step_s_; }
    static constexpr double kFakeDayUtcS = 1767225600.0;
    void sleep_s(double seconds) override { advance(seconds); }

    void advance(double seconds) {
        if (seconds > 0) now_ += seconds;
    }
    double now() const { return now_; }
    // Steps the wall clock alone (NTP, a clock set by hand): the steady clock goes on as it was.
    void step_utc(double seconds) { utc_step_s_ += seconds; }
    double exact_seconds_since_midnight() const;

  private:
    double day_start_;
    double now_ = 0;
    double utc_step_s_ = 0;
    // The text of the last second asked for: the character pause asks every millisecond, and
    // formatting it each time was half the cost of a day run in fake time.
    double text_second_ = -1;
    std::string text_;
};

}  // namespace rivo::testing
