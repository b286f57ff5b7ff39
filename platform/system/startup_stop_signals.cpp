/*
 * Holds the stop signals through an eventfd of its own, or does nothing when they are already
 * taken.
 */
#include "platform/system/startup_stop_signals.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

namespace rivo {

StartupStopSignals::StartupStopSignals() {
    if (StopSignals::taken()) return;
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) throw std::runtime_error("cannot make the start-up's stop signal wake-up");
    try {
        signals_ = std::make_unique<StopSignals>(wake_fd_);
    } catch (...) {
        ::close(wake_fd_);
        throw;
    }
}

StartupStopSignals::~StartupStopSignals() {
    // The signal handler writes to wake_fd_, so it is removed before the descriptor closes.
    signals_.reset();
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

}  // namespace rivo
