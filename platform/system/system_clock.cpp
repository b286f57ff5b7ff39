#include "platform/system/system_clock.hpp"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "base/text.hpp"

namespace rivo {

namespace {

// A sleep longer than this is cut short; nothing in the program asks for more than seconds.
constexpr double kLongestSleep_s = 86400;

}  // namespace

double SystemClock::exact_seconds_since_midnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != local_second_) {
        tm local{};
        const time_t seconds = now.tv_sec;
        if (localtime_r(&seconds, &local) == nullptr) return 0;
        local_second_ = now.tv_sec;
        local_day_s_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    }
    return local_day_s_ + now.tv_nsec * 1e-9;
}

double SystemClock::seconds_since_midnight() {
    // Hundredths, cut rather than rounded, so the value never reaches the next second early.
    return std::floor(exact_seconds_since_midnight() * 100.0) / 100.0;
}

std::string SystemClock::time_text() {
    const double second = std::floor(exact_seconds_since_midnight() + 0.5);
    if (second != text_second_) {
        text_ = time_text_for(second);
        text_second_ = second;
    }
    return text_;
}

double SystemClock::monotonic_s() {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_start).count();
}

double SystemClock::utc_s() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

void SystemClock::sleep_s(double seconds) {
    if (!(seconds > 0)) return;
    if (seconds > kLongestSleep_s) seconds = kLongestSleep_s;
    const double whole = std::floor(seconds);
    const auto whole_s = whole_in_range(whole, 0, static_cast<long long>(kLongestSleep_s));
    // The fraction can round up to a whole second's worth; keep it just below.
    const auto nanoseconds =
        whole_in_range(std::fmin((seconds - whole) * 1e9, 999'999'999.0), 0, 999'999'999);
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(whole_s.value_or(0));
    wait.tv_nsec = static_cast<long>(nanoseconds.value_or(0));
    timespec left{};
    // A signal cuts nanosleep short; sleep out the rest.
    while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

}  // namespace rivo
