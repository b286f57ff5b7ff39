// What requests cost the HTTP view: cheap answers never wait behind expensive ones, expensive
// ones run a few at a time behind a short queue (503 past it), a request whose client has gone
// is never computed, a route's ready answer spares the computation, and answers not yet taken
// are held within one budget in which a shared buffer counts once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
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
using ::testing::Not;
using ::testing::StartsWith;

std::string get(const std::string& path, const char* method = "GET") {
    return std::string(method) + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

// An expensive route that holds its worker until opened, counting the answers it computes.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> computed{0};

    HttpResponse pass() {
        ++computed;
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
        HttpResponse response;
        response.set_body("computed\n", "text/plain");
        return response;
    }
    void let_through() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool wait_for_computed(int count) {
        for (int i = 0; i < 200 && computed.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return computed.load() >= count;
    }
};

struct Served {
    Served(HttpServer::Limits limits, std::vector<HttpRoute> extra = {}) {
        std::vector<HttpRoute> routes = {
            {"/metrics",
             [](const HttpRequest&) {
                 HttpResponse response;
                 response.set_body("fine\n", "text/plain");
                 return response;
             }},
            {"/slow", [this](const HttpRequest&) { return gate.pass(); }, HttpCost::Expensive},
        };
        for (HttpRoute& route : extra) routes.push_back(std::move(route));
        server = std::make_unique<HttpServer>(std::move(routes), errors, limits);
        server->start(HttpAddress{"127.0.0.1", 0});
    }
    ~Served() {
        gate.let_through();
        server.reset();
        for (int fd : fds) ::close(fd);
    }
    int ask(const std::string& request) {
        const int fd = connect_to(server->port());
        send_all(fd, request);
        fds.push_back(fd);
        return fd;
    }
    Gate gate;
    std::ostringstream errors;
    std::unique_ptr<HttpServer> server;
    std::vector<int> fds;
};

HttpServer::Limits one_expensive_worker(int queue) {
    HttpServer::Limits limits;
    limits.expensive_workers = 1;
    limits.expensive_queue = queue;
    return limits;
}

TEST(HttpCosts, CheapAnswersComeWhileExpensiveOnesQueueAndAFullQueueIsRefusedAtOnce) {
    Served served(one_expensive_worker(2));
    const int computing = served.ask(get("/slow"));
    ASSERT_TRUE(served.gate.wait_for_computed(1));
    const int queued[] = {served.ask(get("/slow")), served.ask(get("/slow"))};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both in the queue
    const auto refused = read_to_end(served.ask(get("/slow")), 2.0);
    EXPECT_THAT(refused, StartsWith("HTTP/1.1 503 Service Unavailable\r\n"));
    EXPECT_THAT(refused, HasSubstr("Retry-After: 5\r\n"));
    // With the expensive worker held and its queue full, /metrics is answered as ever.
    EXPECT_THAT(read_to_end(served.ask(get("/metrics")), 2.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    served.gate.let_through();
    for (const int fd : {computing, queued[0], queued[1]})
        EXPECT_THAT(read_to_end(fd, 5.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(served.gate.computed.load(), 3);
}

// When the expensive work runs out (a flood of costly requests is over), the worker runs the
// hook given, once for the stretch of work, not once for each answer; and once more when
// nothing has come for a while after it.
TEST(HttpCosts, AnExpensiveWorkerThatRunsOutOfWorkSaysSoOnceAndAgainLater) {
    HttpServer::Limits limits = one_expensive_worker(8);
    std::atomic<int> idle{0};
    limits.after_expensive_work = [&idle] { ++idle; };
    limits.after_expensive_work_again_s = 0.5;
    Served served(limits);
    const int computing = served.ask(get("/slow"));
    ASSERT_TRUE(served.gate.wait_for_computed(1));
    const int queued[] = {served.ask(get("/slow")), served.ask(get("/slow"))};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(idle.load(), 0);
    served.gate.let_through();
    for (const int fd : {computing, queued[0], queued[1]})
        EXPECT_THAT(read_to_end(fd, 5.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    for (int i = 0; i < 40 && idle.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(idle.load(), 1);
    for (int i = 0; i < 200 && idle.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(idle.load(), 2);
    EXPECT_THAT(read_to_end(served.ask(get("/metrics")), 2.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(idle.load(), 2);  // cheap answers are no expensive work
}

// Connect, send, close: a flood of these costs no computation, whether the client had gone
// before its request was read or while it waited in the queue.
TEST(HttpCosts, ARequestWhoseClientHasClosedIsNeverComputed) {
    Served served(one_expensive_worker(32));
    const int computing = served.ask(get("/slow"));
    ASSERT_TRUE(served.gate.wait_for_computed(1));
    for (int i = 0; i < 20; ++i) {
        const int fd = connect_to(served.server->port());
        send_all(fd, get("/slow"));
        ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    served.gate.let_through();
    EXPECT_THAT(read_to_end(computing, 5.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    // One more asked and waited for: everything before it has been taken from the queue.
    EXPECT_THAT(read_to_end(served.ask(get("/slow")), 5.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(served.gate.computed.load(), 2);
}

// A route's ready answer (one kept, or a HEAD) is given on a cheap worker: the expensive
// worker, held here, is never asked.
TEST(HttpCosts, AReadyAnswerSparesTheComputationAndAHeadOfOneNotMadeHasNoLength) {
    std::vector<HttpRoute> extra = {
        {"/kept", [](const HttpRequest&) -> HttpResponse { throw std::logic_error("computed"); },
         HttpCost::Expensive,
         [](const HttpRequest& request) -> std::optional<HttpResponse> {
             if (request.method == "HEAD") {
                 HttpResponse response;
                 response.content_type = "application/json";
                 response.length_known = false;
                 return response;
             }
             HttpResponse response;
             response.set_body("{\"kept\":true}\n", "application/json");
             return response;
         }},
    };
    Served served(one_expensive_worker(0), std::move(extra));
    const auto got = read_to_end(served.ask(get("/kept")), 2.0);
    EXPECT_THAT(got, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(got, HasSubstr("{\"kept\":true}"));
    const auto head = read_to_end(served.ask(get("/kept", "HEAD")), 2.0);
    EXPECT_THAT(head, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(head, HasSubstr("Content-Type: application/json\r\n"));
    EXPECT_THAT(head, Not(HasSubstr("Content-Length")));
    EXPECT_EQ(http_client::body_of(head), "");
    // A queue of none: what is not ready is refused at once.
    EXPECT_THAT(read_to_end(served.ask(get("/slow")), 2.0),
                StartsWith("HTTP/1.1 503 Service Unavailable\r\n"));
}

// Clients that never read: ten sending one shared 16 MB answer hold 16 MB of the budget, not
// 160; a second answer beyond the budget closes those that have been taking theirs longest.
TEST(HttpCosts, UnsentAnswersAreHeldWithinOneBudgetAndASharedOneCountsOnce) {
    const std::size_t size = 16 * 1024 * 1024;
    auto shared = std::make_shared<const std::string>(size, 's');
    auto other = std::make_shared<const std::string>(size, 'o');
    const auto serve = [](std::shared_ptr<const std::string> body) {
        return [body](const HttpRequest&) {
            HttpResponse response;
            response.body = body;
            response.content_type = "application/octet-stream";
            return response;
        };
    };
    HttpServer::Limits limits;
    limits.unsent_bytes = 20 * 1024 * 1024;
    limits.write_timeout_s = 30;
    Served served(limits, {{"/shared", serve(shared)}, {"/other", serve(other)}});
    std::vector<int> sharing;
    for (int i = 0; i < 10; ++i) {
        sharing.push_back(served.ask(get("/shared")));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_THAT(read_to_end(served.ask(get("/metrics")), 2.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    // Still open: the last of them reads its answer whole.
    EXPECT_EQ(http_client::body_of(read_to_end(sharing.back(), 5.0)).size(), size);
    const int late = served.ask(get("/other"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bool closed = false;
    const std::string first = read_to_end(sharing.front(), 5.0, &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(http_client::body_of(first).size(), size);
    EXPECT_EQ(http_client::body_of(read_to_end(late, 5.0)).size(), size);
}

// At the connection limit with every connection taking an answer it never reads, a new
// client is still let in: the writer that has been at it longest makes room.
TEST(HttpCosts, NeverReadingClientsAtTheLimitKeepNoOneOut) {
    auto big = std::make_shared<const std::string>(16 * 1024 * 1024, 'b');
    HttpServer::Limits limits;
    limits.connections = 6;
    limits.write_timeout_s = 30;
    Served served(limits, {{"/big", [big](const HttpRequest&) {
                                HttpResponse response;
                                response.body = big;
                                return response;
                            }}});
    std::vector<int> stuck;
    for (int i = 0; i < 6; ++i) {
        stuck.push_back(served.ask(get("/big")));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_THAT(read_to_end(served.ask(get("/metrics")), 2.0), StartsWith("HTTP/1.1 200 OK\r\n"));
    bool closed = false;
    read_to_end(stuck.front(), 2.0, &closed);
    EXPECT_TRUE(closed);
}

// A client that never reads is given no more than its socket's window: the rest of the
// answer stays with the view, and the write timeout ends the connection with most of it
// unsent. (Left to grow by itself, the kernel's send buffer would take the whole megabyte at
// once, and every never-reading client of a crowd would cost it as much.)
TEST(HttpCosts, ANeverReadingClientIsSentOnlyItsSocketsWindow) {
    const std::size_t size = 1024 * 1024;
    auto big = std::make_shared<const std::string>(size, 'w');
    HttpServer::Limits limits;
    limits.write_timeout_s = 1;
    Served served(limits, {{"/big", [big](const HttpRequest&) {
                                HttpResponse response;
                                response.body = big;
                                return response;
                            }}});
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    served.fds.push_back(fd);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(served.server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    send_all(fd, get("/big"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the write timeout
    bool closed = false;
    const std::string got = read_to_end(fd, 2.0, &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(got.size(), size / 2);
}

}  // namespace
}  // namespace rivo::http
