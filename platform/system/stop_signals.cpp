#include "platform/system/stop_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace rivo {

namespace {

// Stored to from the handler: lock-free atomics and write() are async-signal-safe.
std::atomic<bool> stop_signalled{false};
std::atomic<int> signal_wake_fd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction previous_int, previous_term;

void hand_on(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
        return;
    }
    // The default action would end the program at once: the stop flag ends it properly.
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

extern "C" void note_stop_signal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    stop_signalled.store(true);
    const int fd = signal_wake_fd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        // A full eventfd counter still wakes the wait.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof one);
    }
    hand_on(signal == SIGINT ? previous_int : previous_term, signal, info, context);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(int wake_fd) {
    int none = -1;
    if (!signal_wake_fd.compare_exchange_strong(none, wake_fd)) {
        throw std::logic_error("stop signals are already taken");
    }
    stop_signalled.store(false);
    struct sigaction action {};
    action.sa_sigaction = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // The eventfd ends the wait; other calls carry on.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    signal_wake_fd.store(-1);
}

bool StopSignals::requested() {
    return stop_signalled.load();
}

bool StopSignals::taken() {
    return signal_wake_fd.load() >= 0;
}

}  // namespace rivo
