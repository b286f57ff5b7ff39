#include "platform/headless/headless_console.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "context/monitor.hpp"
#include "core/monitor_program.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_console.hpp"
#include "tests/support/fake_files.hpp"
#include "tests/support/fake_serial_line.hpp"

namespace rivo {
namespace {

using ::testing::HasSubstr;

TEST(HeadlessConsole, TakesSigtermAndSigintAsTheAskToEndAndGivesTheSignalsBack) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        struct sigaction before {};
        sigaction(signal_number, nullptr, &before);
        {
            HeadlessConsole console;
            EXPECT_FALSE(console.close_requested());
            EXPECT_FALSE(console.has_window());
            EXPECT_EQ(console.poll_key(), "");
            raise(signal_number);
            EXPECT_TRUE(console.close_requested());
        }
        struct sigaction after {};
        sigaction(signal_number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A service's manager and a closed terminal send SIGHUP: it neither ends a headless monitor nor
// asks it to stop, and it has its default action again afterwards. A handler put in place
// meanwhile (the reopening of the files an option writes) is left alone.
TEST(HeadlessConsole, SighupNeverEndsItAndAHandlerPutInPlaceMeanwhileStays) {
    signal(SIGHUP, SIG_DFL);
    {
        HeadlessConsole console;
        raise(SIGHUP);  // under the default action this would end the test program
        EXPECT_FALSE(console.close_requested());
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);

    static volatile sig_atomic_t hangups = 0;
    {
        HeadlessConsole console;
        signal(SIGHUP, [](int) { hangups = hangups + 1; });
        raise(SIGHUP);
    }
    raise(SIGHUP);
    EXPECT_EQ(hangups, 2);
    signal(SIGHUP, SIG_DFL);
}

// The monitor's one wait ends on a wake from the serial line's reader and on a stop signal,
// however long it was meant to last (a wait nothing ended would run the test into its timeout).
TEST(HeadlessConsole, WaitEndsOnAWakeAndOnAStopSignal) {
    HeadlessConsole console;
    const auto waited_s = [&](auto from_elsewhere) {
        const auto start = std::chrono::steady_clock::now();
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            from_elsewhere();
        });
        console.wait_for_event(60);
        other.join();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_LT(waited_s([&] { console.wake(); }), 30);
    EXPECT_FALSE(console.close_requested());
    const pthread_t main_thread = pthread_self();
    EXPECT_LT(waited_s([&] { pthread_kill(main_thread, SIGTERM); }), 30);
    EXPECT_TRUE(console.close_requested());
}

// A whole monitor on the headless console over a fake line and files in fake time.
struct HeadlessMonitor : ::testing::Test {
    testing::FakeClock clock;
    Screen screen;
    testing::FakeSerialLine serial{clock};
    testing::FakeFiles files{clock};
    HeadlessConsole console;
    Host host{screen, serial, clock, console, files, "RIVO.SET"};
    Monitor monitor{host};
    std::ostringstream errors;
};

TEST_F(HeadlessMonitor, ReportsAFatalStartUpFailureOnStandardErrorWithoutWaitingForAKey) {
    EXPECT_EQ(run_monitor(monitor, errors), 1);
    EXPECT_THAT(errors.str(), HasSubstr("File not found"));
    EXPECT_LT(clock.now(), 1.0);
}

TEST_F(HeadlessMonitor, DrawsAsWithAWindowAndEndsWithStatusZeroOnSigterm) {
    files.put("RIVO.SET", "1\r\n9600\r\n12\r\n0.05\r\n0\r\n");
    raise(SIGTERM);
    EXPECT_EQ(run_monitor(monitor, errors), 0);
    // The line was opened and the clear command begun; the signal ended the character pause.
    EXPECT_EQ(serial.open_count(), 1);
    EXPECT_EQ(serial.written_text(), "*");
    EXPECT_FALSE(serial.is_open());

    // The same picture as a monitor with a window that is closed at once.
    testing::FakeClock window_clock;
    Screen window_screen;
    testing::FakeSerialLine window_serial{window_clock};
    testing::FakeFiles window_files{window_clock};
    window_files.put("RIVO.SET", "1\r\n9600\r\n12\r\n0.05\r\n0\r\n");
    testing::FakeConsole window;
    window.request_close();
    Host window_host{window_screen, window_serial, window_clock, window, window_files, "RIVO.SET"};
    Monitor window_monitor{window_host};
    EXPECT_EQ(run_monitor(window_monitor, errors), 0);
    EXPECT_EQ(window_serial.written_text(), serial.written_text());
    EXPECT_TRUE(std::equal(screen.pixels(), screen.pixels() + kScreenWidth * kScreenHeight,
                           window_screen.pixels()));
}

}  // namespace
}  // namespace rivo
