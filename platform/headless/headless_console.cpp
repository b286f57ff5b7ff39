#include "platform/headless/headless_console.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace rivo {

HeadlessConsole::HeadlessConsole() : wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_fd_ < 0) throw std::runtime_error("cannot make the headless console's wake-up");
    try {
        stop_signals_ = std::make_unique<StopSignals>(wake_fd_);
    } catch (...) {
        ::close(wake_fd_);
        throw;
    }
    struct sigaction previous {};
    if (sigaction(SIGHUP, nullptr, &previous) == 0 && (previous.sa_flags & SA_SIGINFO) == 0 &&
        previous.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        hangup_ignored_ = sigaction(SIGHUP, &ignore, nullptr) == 0;
    }
}

HeadlessConsole::~HeadlessConsole() {
    // A handler put in place since (the reopening of files) is left as it is.
    struct sigaction current {};
    if (hangup_ignored_ && sigaction(SIGHUP, nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        sigemptyset(&by_default.sa_mask);
        sigaction(SIGHUP, &by_default, nullptr);
    }
    stop_signals_.reset();
    ::close(wake_fd_);
}

bool HeadlessConsole::close_requested() {
    return StopSignals::requested();
}

void HeadlessConsole::wait_for_event(double timeout_s) {
    if (StopSignals::requested()) return;
    // poll() counts whole milliseconds; rounding up never ends a wait early.
    const double ms = std::ceil(std::fmax(timeout_s, 0) * 1000);
    const int timeout_ms = ms < 86400000 ? static_cast<int>(ms) : 86400000;
    pollfd fd{wake_fd_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) > 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
    }
}

void HeadlessConsole::wake() {
    const std::uint64_t one = 1;
    // A full counter still wakes the wait; nothing else can go wrong worth saying.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

}  // namespace rivo
