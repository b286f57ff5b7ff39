#include "tests/support/fake_clock.hpp"

#include <cmath>

namespace rivo::testing {

double FakeClock::exact_seconds_since_midnight() const {
    // The same as fmod for the first two days, without its cost: this is read twice for every
    // millisecond of a character pause.
    const double t = day_start_ + now_;
    if (t >= 0 && t < 86400.0) return t;
    if (t >= 86400.0 && t < 2 * 86400.0) return t - 86400.0;  // exact: t is within 2x of 86400
    return std::fmod(t, 86400.0);
}

std::string FakeClock::time_text() {
    // The text depends only on the time rounded to the second, as time_text_for rounds it.
    const double second = std::floor(exact_seconds_since_midnight() + 0.5);
    if (second != text_second_) {
        text_ = time_text_for(exact_seconds_since_midnight());
        text_second_ = second;
    }
    return text_;
}

double FakeClock::seconds_since_midnight() {
    // The clock reads in hundredths, like the real one.
    return std::floor(exact_seconds_since_midnight() * 100.0) / 100.0;
}

}  // namespace rivo::testing
