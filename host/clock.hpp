#pragma once

#include <string>

namespace rivo {

// Time as the monitor sees it. The real clock reads the system; the fake one is moved by hand
// and by every sleep, so a whole day of monitoring runs in fake time in one test process.
class Clock {
  public:
    virtual ~Clock() = default;

    // Seconds since local midnight, with hundredths, back to 0 at midnight.
    virtual double seconds_since_midnight() = 0;

    // Local time as "HH:MM:SS", rounded to the nearest second (a half second rounds up).
    virtual std::string time_text() = 0;

    // A steady count of seconds for countdowns; never goes back.
    virtual double monotonic_s() = 0;

    // Wall-clock time, seconds since 1970-01-01 00:00 UTC: only for stamping what leaves the
    // monitor (logs, records, snapshots), never for its own timing.
    virtual double utc_s() = 0;

    // Gives the processor away for about this long (the fake clock advances by it).
    virtual void sleep_s(double seconds) = 0;
};

// "HH:MM:SS" for a number of seconds since midnight, rounded to the nearest second with a
// half going up; 86399.5 and later show as "00:00:00".
std::string time_text_for(double seconds_since_midnight);

}  // namespace rivo
