// What connections cost the HTTP view and how it parts with them: crowds that never finish a
// request keep nobody out, the longest waiting connection makes room at the limit, late
// requests are given up, and a slow reader gets every byte of a large answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "http/http_server.hpp"
#include "tests/http/http_test_client.hpp"

namespace rivo::http {
namespace {

using http_client::connect_to;
using http_client::read_answers;
using http_client::read_to_end;
using http_client::send_all;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Connections {
  public:
    ~Connections() {
        for (int fd : fds) ::close(fd);
    }
    int open(int port, const std::string& first_bytes = "") {
        const int fd = connect_to(port);
        if (fd >= 0) {
            if (!first_bytes.empty()) send_all(fd, first_bytes);
            fds.push_back(fd);
        }
        return fd;
    }
    std::vector<int> fds;
};

const std::string kGet = "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

std::vector<HttpRoute> routes_for_tests(std::string big) {
    auto body = std::make_shared<const std::string>(std::move(big));
    return {
        {"/metrics",
         [](const HttpRequest&) {
             HttpResponse response;
             response.set_body("fine\n", "text/plain");
             return response;
         }},
        {"/big",
         [body](const HttpRequest&) {
             HttpResponse response;
             response.body = body;
             response.content_type = "application/octet-stream";
             return response;
         }},
        {"/broken",
         [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("no answer"); }},
    };
}

struct Served {
    explicit Served(HttpServer::Limits limits, std::string big = "")
        : server(routes_for_tests(std::move(big)), errors, limits) {
        server.start(HttpAddress{"127.0.0.1", 0});
    }
    std::ostringstream errors;
    HttpServer server;
};

// Idle connections, half requests and single bytes hold no worker: with several hundred of
// them open (far more than the four workers), a request is answered long before any of them
// times out.
TEST(HttpConnections, AnswersWhileHundredsOfConnectionsNeverFinishARequest) {
    Served served(HttpServer::Limits{});
    Connections crowd;
    for (int i = 0; i < 300; ++i) ASSERT_GE(crowd.open(served.server.port()), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(crowd.open(served.server.port(), "GET /metrics HTTP/1.1\r\nHo"), 0);
    for (int i = 0; i < 50; ++i) ASSERT_GE(crowd.open(served.server.port(), "G"), 0);
    const int fd = crowd.open(served.server.port(), kGet);
    // Well within the read timeout (3 s) that would free a worker held by one of them.
    const auto answers = read_answers(fd, 1, 2.0);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_THAT(answers[0], StartsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(HttpConnections, ClosesTheLongestWaitingConnectionToMakeRoom) {
    HttpServer::Limits limits;
    limits.connections = 8;
    Served served(limits);
    Connections crowd;
    for (int i = 0; i < 8; ++i) {
        ASSERT_GE(crowd.open(served.server.port(), i == 3 ? "GET / HTTP/1.1\r\n" : ""), 0);
        // Each accepted before the next comes, so that the order of waiting is known.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int fd = crowd.open(served.server.port(), kGet);
    const auto answers = read_answers(fd, 1, 2.0);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_THAT(answers[0], StartsWith("HTTP/1.1 200 OK\r\n"));
    bool closed = false;
    EXPECT_EQ(read_to_end(crowd.fds[0], 2.0, &closed), "");
    EXPECT_TRUE(closed) << "the oldest waiting connection was kept";
    // The others are still there: a request on the second is answered.
    send_all(crowd.fds[1], kGet);
    EXPECT_THAT(read_to_end(crowd.fds[1], 2.0), StartsWith("HTTP/1.1 200 OK\r\n"));
}

// Silence is closed silently, a request begun and not finished in time gets 408; both within
// the read timeout and a sweep.
TEST(HttpConnections, GivesUpOnRequestsThatDoNotComeInTime) {
    HttpServer::Limits limits;
    limits.read_timeout_s = 1;
    limits.keep_alive_s = 1;
    Served served(limits);
    Connections crowd;
    const int idle = crowd.open(served.server.port());
    const int slow = crowd.open(served.server.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n");
    const int kept = crowd.open(served.server.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    EXPECT_EQ(read_to_end(idle, 3.0, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_THAT(read_to_end(slow, 3.0, &closed), StartsWith("HTTP/1.1 408 Request Timeout\r\n"));
    EXPECT_TRUE(closed);
    // An idle kept-alive connection, after its answer.
    const auto answers = read_answers(kept, 2, 3.0, &closed);
    EXPECT_EQ(answers.size(), 1U);
    EXPECT_TRUE(closed);
}

// An answer far larger than the socket's buffers, to a client that reads a little at a time
// and pauses: every byte arrives, in order.
TEST(HttpConnections, SendsEveryByteOfALargeAnswerToASlowReader) {
    std::string big(8 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 8);
    Served served(HttpServer::Limits{}, big);
    Connections crowd;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    crowd.fds.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(served.server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    send_all(fd, "GET /big HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server's buffer fills
    std::string received;
    char buffer[16384];
    http_client::set_patience(fd, 5);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
        if (received.size() % (1024 * 1024) < sizeof buffer)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_THAT(received, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(received, HasSubstr("Content-Length: 8388608\r\n"));
    EXPECT_EQ(http_client::body_of(received).size(), big.size());
    EXPECT_TRUE(http_client::body_of(received) == big);
}

TEST(HttpConnections, AnswersAFailedAnswerWith500AndGoesOn) {
    Served served(HttpServer::Limits{});
    EXPECT_THAT(http_client::talk(served.server.port(),
                                  "GET /broken HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
                StartsWith("HTTP/1.1 500 Internal Server Error\r\n"));
    EXPECT_THAT(http_client::talk(served.server.port(), kGet), StartsWith("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace rivo::http
