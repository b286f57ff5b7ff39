// The whole monitor in fake time telling a real notify socket (a datagram socket of the test's
// own, named by NOTIFY_SOCKET as systemd names it) that it is ready, how the receiver is, that
// its loop moves on, and that it stops; and that a held loop stops the pings.
#include "platform/system/notify_socket.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/monitor_harness.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;

// The test's end of the socket: every datagram, with the fake time it was read at.
class NotifyReader : public LoopWatcher {
  public:
    NotifyReader(const std::string& path, testing::FakeClock& clock) : clock_(clock) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        path.copy(where.sun_path, sizeof where.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    }
    ~NotifyReader() override { ::close(fd_); }
    bool bound() const { return bound_; }
    void on_pass(const State&) override { read_all(); }
    void read_all() {
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            messages.push_back({std::string(buffer, static_cast<std::size_t>(n)), clock_.now()});
    }
    struct Message {
        std::string text;
        double at_s;
    };
    std::vector<Message> messages;

  private:
    testing::FakeClock& clock_;
    int fd_ = -1;
    bool bound_ = false;
};

// An output that holds the monitor's thread for a while at one report, as a write that hangs
// would: the clock moves on and the main flow does not.
class HoldAt : public ReportOutput {
  public:
    HoldAt(testing::FakeClock& clock, double from_s, double for_s)
        : clock_(clock), from_s_(from_s), for_s_(for_s) {}
    void publish(const StatusReport&, const Screen&) override {
        if (held_at_s >= 0 || clock_.now() < from_s_) return;
        held_at_s = clock_.now();
        clock_.advance(for_s_);
    }
    double held_at_s = -1;

  private:
    testing::FakeClock& clock_;
    double from_s_, for_s_;
};

TEST(NotifySocket, TellsReadyStatusPingsWhileTheLoopMovesAndStopping) {
    const fs::path path = fs::temp_directory_path() / ("rivo-notify-" + std::to_string(::getpid()));
    fs::remove(path);
    ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
    ::setenv("WATCHDOG_USEC", "8000000", 1);  // 8 s: a ping every 2 s
    ::unsetenv("WATCHDOG_PID");
    const std::unique_ptr<NotifySocket> manager = NotifySocket::from_environment();
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->watchdog_s(), 8);

    testing::MonitorHarness h(12 * 3600.0, {}, manager.get());
    NotifyReader reader(path.string(), h.clock);
    ASSERT_TRUE(reader.bound());
    HoldAt hold(h.clock, 60, 30);
    h.monitor.loop_watchers.push_back(&reader);
    h.monitor.outputs.push_back(&hold);
    h.write_settings("1", "9600", 12, 0.05);
    testing::SimLink link(h.serial, h.clock, sim::ReceiverConfig{});
    ASSERT_EQ(h.run_until(150), testing::MonitorHarness::kStopped) << h.errors.str();
    h.outputs.stopping("SIGINT or SIGTERM");
    reader.read_all();
    fs::remove(path);

    const std::vector<NotifyReader::Message>& got = reader.messages;
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().text, "READY=1\nSTATUS=waiting for the first status report");
    EXPECT_EQ(got.back().text, "STOPPING=1\nSTATUS=stopping: SIGINT or SIGTERM");
    bool locked_said = false;
    std::vector<double> pings;
    for (const auto& m : got) {
        if (m.text == "WATCHDOG=1") pings.push_back(m.at_s);
        if (m.text.rfind("STATUS=LOCKED, ", 0) == 0) locked_said = true;
    }
    EXPECT_TRUE(locked_said);
    ASSERT_GE(hold.held_at_s, 60);
    const double resumed_s = hold.held_at_s + 30;
    // Every 2 s while the loop moves (read at the next pass, within a second of it), none
    // while it is held, and again once it moves on.
    ASSERT_GT(pings.size(), 40u);
    for (std::size_t i = 1; i < pings.size(); ++i) {
        EXPECT_FALSE(pings[i] > hold.held_at_s && pings[i] < resumed_s) << pings[i];
        if (pings[i - 1] >= resumed_s || pings[i] <= hold.held_at_s) {
            EXPECT_LE(pings[i] - pings[i - 1], 3.0) << "after " << pings[i - 1];
        }
    }
    EXPECT_GT(pings.back(), resumed_s + 50);
}

TEST(NotifySocket, NoneWithoutNotifySocketAndNoneForAWatchdogOfAnotherProcess) {
    ::unsetenv("NOTIFY_SOCKET");
    EXPECT_EQ(NotifySocket::from_environment(), nullptr);
    ::setenv("NOTIFY_SOCKET", "@rivo-test", 1);
    ::setenv("WATCHDOG_USEC", "30000000", 1);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid() + 1).c_str(), 1);
    const auto other = NotifySocket::from_environment();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->watchdog_s(), 0);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid()).c_str(), 1);
    EXPECT_EQ(NotifySocket::from_environment()->watchdog_s(), 30);
    ::setenv("NOTIFY_SOCKET", "relative/path", 1);
    EXPECT_THROW(NotifySocket::from_environment(), std::runtime_error);
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) ::unsetenv(name);
}

}  // namespace
}  // namespace rivo
