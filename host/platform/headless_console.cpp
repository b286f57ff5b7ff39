#include "host/platform/headless_console.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace rivo {

namespace {

// Set by the handler, read by the main loop; a lock-free atomic is safe to store to from a
// signal handler, and so is write() to the eventfd that ends the wait.
std::atomic<bool> stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int wake_fd = -1;

struct sigaction previous_int, previous_term;

void post_wake() {
    const std::uint64_t one = 1;
    // A full counter still wakes the wait; nothing else can go wrong worth saying.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd, &one, sizeof one);
}

extern "C" void note_stop_signal(int) {
    const int saved = errno;
    stop_signalled.store(true);
    post_wake();
    errno = saved;
}

}  // namespace

HeadlessConsole::HeadlessConsole() {
    if (wake_fd >= 0) throw std::logic_error("only one headless console at a time");
    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) throw std::runtime_error("cannot make the headless console's wake-up");
    stop_signalled.store(false);
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the eventfd ends the wait; other calls carry on
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
}

HeadlessConsole::~HeadlessConsole() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    ::close(wake_fd);
    wake_fd = -1;
}

bool HeadlessConsole::close_requested() {
    return stop_signalled.load();
}

void HeadlessConsole::wait_for_event(double timeout_s) {
    if (stop_signalled.load()) return;
    // poll() counts whole milliseconds; rounding up never ends a wait early.
    const double ms = std::ceil(std::fmax(timeout_s, 0) * 1000);
    const int timeout_ms = ms < 86400000 ? static_cast<int>(ms) : 86400000;
    pollfd fd{wake_fd, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) > 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake_fd, &count, sizeof count);
    }
}

void HeadlessConsole::wake() {
    post_wake();
}

}  // namespace rivo
