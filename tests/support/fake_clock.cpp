#include "tests/support/fake_clock.hpp"

#include <cmath>

namespace rivo::testing {

double FakeClock::exact_seconds_since_midnight() const {
    return std::fmod(day_start_ + now_, 86400.0);
}

double FakeClock::seconds_since_midnight() {
    // The clock reads in hundredths, like the real one.
    return std::floor(exact_seconds_since_midnight() * 100.0) / 100.0;
}

}  // namespace rivo::testing
