#include "host/poll_timer.hpp"

#include <cmath>

#include "base/failure.hpp"

namespace rivo {

void PollTimer::set_period(double period_s) {
    if (!(period_s >= 1 && period_s <= 86400) || std::floor(period_s) != period_s) {
        fail(message::kIllegalFunctionCall);
    }
    period_s_ = period_s;
    next_due_s_ = clock_.monotonic_s() + period_s;
    pending_ = false;
}

void PollTimer::catch_up() {
    if (!on_ || period_s_ <= 0) return;
    const double now = clock_.monotonic_s();
    if (now < next_due_s_) return;
    pending_ = true;
    // The countdown restarts at each expiry; expiries missed meanwhile count as one.
    const double missed = std::floor((now - next_due_s_) / period_s_);
    next_due_s_ += (missed + 1) * period_s_;
}

bool PollTimer::take_expiry() {
    catch_up();
    const bool was = pending_;
    pending_ = false;
    return was;
}

bool PollTimer::expiry_pending() {
    catch_up();
    return pending_;
}

double PollTimer::seconds_to_next_expiry() {
    catch_up();
    if (pending_) return 0;
    if (!on_ || period_s_ <= 0) return 1e9;
    return next_due_s_ - clock_.monotonic_s();
}

}  // namespace rivo
