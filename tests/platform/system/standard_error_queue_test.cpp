// Standard error written from a queue: a descriptor nobody reads never makes a caller wait,
// what does not fit is counted and said once there is room, and lines stay whole and in order.
#include "platform/system/standard_error_queue.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace rivo {
namespace {

// Everything the descriptor holds within timeout_s of quiet.
std::string read_until_quiet(int fd, double quiet_s = 1) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(quiet_s * 1000)) <= 0) return text;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(StandardErrorQueue, APipeNobodyReadsDropsAndCountsWhatDoesNotFitAndSaysItOnceRead) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
    {
        StandardErrorQueue queue(pipe_fds[1], false, 2000);
        // Far more than the pipe and the queue hold: none of it waits.
        for (int i = 0; i < 1000; ++i) queue.say(Priority::info, "line " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_GT(queue.dropped(), 200);  // 4 KB of pipe and 2 KB of queue hold the rest
        const std::string first = read_until_quiet(pipe_fds[0]);
        queue.say(Priority::info, "after");
        const std::string text = first + read_until_quiet(pipe_fds[0]);
        queue.finish(1);

        // Whole lines, in order, each gap followed by its count (more than one gap when the
        // writer drained the pipe meanwhile), then what came after.
        const std::regex gap("^rivo-monitor: standard error was not read; ([0-9]+) lines? "
                             "(was|were) dropped( \\([0-9]+ since start\\))?$");
        long long said_dropped = 0, lines = 0, last = -1;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_match(line, match, gap)) {
                said_dropped += std::stoll(match[1]);
            } else if (line.rfind("line ", 0) == 0) {
                const long long number = std::stoll(line.substr(5));
                EXPECT_GT(number, last) << line;
                last = number;
                ++lines;
            } else {
                EXPECT_EQ(line, "after");
            }
        }
        EXPECT_GT(said_dropped, 0) << text;
        EXPECT_EQ(said_dropped, queue.dropped()) << text;
        EXPECT_EQ(lines + queue.dropped(), 1000);
        EXPECT_TRUE(text.ends_with("\nafter\n")) << text;
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

TEST(StandardErrorQueue, UnderTheJournalEachLineStartsWithItsPriority) {
    int fds[2];  // the journal's stream is a socket
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    StandardErrorQueue queue(fds[1], true);
    queue.say(Priority::err, "rivo-monitor: cannot write the data log");
    queue.say(Priority::warning, "rivo-monitor: MQTT: cannot reach broker");
    queue.say(Priority::info, "rivo-monitor: HTTP view at");
    queue.finish(1);
    EXPECT_EQ(read_until_quiet(fds[0], 0.2),
              "<3>rivo-monitor: cannot write the data log\n"
              "<4>rivo-monitor: MQTT: cannot reach broker\n"
              "<6>rivo-monitor: HTTP view at\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

// A socket or a pipe that takes nothing more: the end gives up after its grace, not later.
TEST(StandardErrorQueue, FinishingWithADescriptorThatTakesNothingKeepsToItsGrace) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    int socket_fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds), 0);
    for (const int fd : {pipe_fds[1], socket_fds[1]}) {
        StandardErrorQueue queue(fd, false);
        for (int i = 0; i < 20000; ++i) queue.say(Priority::info, std::string(100, 'x'));
        const auto start = std::chrono::steady_clock::now();
        queue.finish(0.2);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    for (const int fd : {pipe_fds[0], pipe_fds[1], socket_fds[0], socket_fds[1]}) ::close(fd);
}

}  // namespace
}  // namespace rivo
