#include "platform/system/stop_signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

namespace rivo {
namespace {

std::atomic<int> handed_on{0};
extern "C" void count_handed_on(int) {
    ++handed_on;
}

// A signal that lands before the wait begins (the main thread was busy) must still end the
// wait at once, and the handler that was there before (the window system's) still hears it.
TEST(StopSignals, ASignalBeforeTheWaitEndsItAtOnceAndReachesTheHandlerBefore) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        struct sigaction earlier {};
        earlier.sa_handler = count_handed_on;
        sigemptyset(&earlier.sa_mask);
        struct sigaction saved {};
        sigaction(signal_number, &earlier, &saved);
        handed_on = 0;
        const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ASSERT_GE(wake_fd, 0);
        {
            StopSignals signals(wake_fd);
            EXPECT_FALSE(StopSignals::requested());
            raise(signal_number);
            EXPECT_TRUE(StopSignals::requested());
            EXPECT_EQ(handed_on.load(), 1);
            pollfd fd{wake_fd, POLLIN, 0};
            EXPECT_EQ(poll(&fd, 1, 60000), 1) << "the wait would have slept for a minute";
        }
        struct sigaction after {};
        sigaction(signal_number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, &count_handed_on) << "the earlier handler is given back";
        sigaction(signal_number, &saved, nullptr);
        close(wake_fd);
    }
}

TEST(StopSignals, OnlyOneTakesTheSignalsAtATime) {
    const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake_fd, 0);
    {
        StopSignals first(wake_fd);
        EXPECT_THROW(StopSignals second(wake_fd), std::logic_error);
    }
    EXPECT_NO_THROW(StopSignals again(wake_fd));
    close(wake_fd);
}

}  // namespace
}  // namespace rivo
