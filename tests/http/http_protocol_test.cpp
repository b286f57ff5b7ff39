// Each shape of a request as HTTP/1.1 (RFC 9112) says it is answered, seen over a raw socket:
// what the answer says about the connection, and what the server then does with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "http/http_server.hpp"
#include "tests/http/http_test_client.hpp"
#include "web/http_routes.hpp"

namespace rivo::http {
namespace {

using http_client::connect_to;
using http_client::read_answers;
using http_client::send_all;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class HttpProtocol : public ::testing::Test {
  protected:
    void SetUp() override { server.start(HttpAddress{"127.0.0.1", 0}); }
    void TearDown() override {
        for (int fd : open) ::close(fd);
    }

    // What a new connection gets for bytes: its whole answers, and whether it was closed
    // after them (nothing else arriving).
    std::vector<std::string> exchange(const std::string& bytes, std::size_t at_most, bool& closed,
                                      std::string* rest = nullptr) {
        const int fd = connection();
        send_all(fd, bytes);
        return read_answers(fd, at_most + 1, 5, &closed, rest);
    }

    // The one answer a new connection gets for bytes, after which the server closes it
    // without a byte more.
    std::string only_answer(const std::string& bytes) {
        bool closed = false;
        std::string rest;
        const auto answers = exchange(bytes, 1, closed, &rest);
        EXPECT_EQ(answers.size(), 1U);
        EXPECT_TRUE(closed);
        EXPECT_EQ(rest, "");
        return answers.empty() ? rest : answers[0];
    }

    int connection() {
        const int fd = connect_to(server.port());
        EXPECT_GE(fd, 0);
        open.push_back(fd);
        return fd;
    }

    web::SnapshotStore store;
    http_client::PortFlag line;
    std::ostringstream errors;
    HttpServer server{web::view_routes(store, line, "0.1.0"), errors};
    std::vector<int> open;
};

const std::string kNext = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";

// A refused method closes the connection, says so and only so, and answers nothing after it,
// whether or not a body came with it.
TEST_F(HttpProtocol, RefusesOtherMethodsOnceAndClosesWithoutAnsweringWhatFollows) {
    for (const std::string& refused :
         {std::string("POST /metrics HTTP/1.1\r\nHost: x\r\n\r\n"),
          std::string("PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"),
          std::string("DELETE / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\nhello\r\n0\r\n\r\n"),
          std::string("get / HTTP/1.1\r\nHost: x\r\n\r\n")}) {
        SCOPED_TRACE(refused);
        const std::string answer = only_answer(refused + kNext + kNext);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 405 Method Not Allowed\r\n"));
        EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
        EXPECT_THAT(answer, HasSubstr("\r\nAllow: GET, HEAD\r\n"));
        EXPECT_THAT(lower(answer), Not(HasSubstr("keep-alive")));
    }
}

// HTTP/1.0 closes unless the client asks to keep the connection; then the answer says it is
// kept (an HTTP/1.0 client knows no other way), and it is.
TEST_F(HttpProtocol, ClosesHttp10ConnectionsUnlessAskedToKeepThem) {
    const std::string answer =
        only_answer("GET /metrics HTTP/1.0\r\n\r\nGET /metrics HTTP/1.0\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(lower(answer), Not(HasSubstr("keep-alive")));

    bool closed = false;
    std::vector<std::string> answers;

    const int fd = connection();
    send_all(fd, "GET /metrics HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    answers = read_answers(fd, 1, 5, &closed);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_THAT(answers[0], HasSubstr("\r\nConnection: keep-alive\r\n"));
    EXPECT_FALSE(closed);
    send_all(fd, "GET /status.json HTTP/1.0\r\n\r\n");
    answers = read_answers(fd, 2, 5, &closed);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_THAT(answers[0], StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answers[0], HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_TRUE(closed);
}

TEST_F(HttpProtocol, HonoursConnectionCloseInAnyLetterCase) {
    for (const char* option :
         {"close", "Close", "CLOSE", "cLoSe", "keep-alive, Close", "TE, close"}) {
        SCOPED_TRACE(option);
        const std::string answer =
            only_answer(std::string("GET /status.json HTTP/1.1\r\nHost: x\r\nConnection: ") +
                        option + "\r\n\r\n" + kNext);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
    }
}

// An HTTP/1.1 connection stays, and requests sent one after another without waiting are
// answered in their order; the answers say nothing of the connection until the last.
TEST_F(HttpProtocol, KeepsHttp11ConnectionsAndAnswersPipelinedRequestsInOrder) {
    bool closed = false;
    const auto answers = exchange(
        "GET /status.json HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        3, closed);
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_THAT(answers[0], StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answers[0], HasSubstr("Content-Type: application/json\r\n"));
    EXPECT_THAT(answers[1], StartsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_THAT(answers[2], StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answers[2], HasSubstr("text/plain; version=0.0.4"));
    for (int i = 0; i < 2; ++i) EXPECT_THAT(lower(answers[i]), Not(HasSubstr("connection:")));
    EXPECT_THAT(answers[2], HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(answers[0], HasSubstr("\r\nDate: "));
    EXPECT_TRUE(closed);
}

// However many lines follow a broken request line, or a broken field line, one 400 answers
// the lot and the connection closes.
TEST_F(HttpProtocol, AnswersAMalformedRequestOnceAndCloses) {
    std::string fields;
    while (fields.size() < 36 * 1024) fields += "X-Field: a value of some length\r\n";
    for (const std::string& start : {std::string("GARBAGE\r\n"), std::string("GET /  HTTP/1.1\r\n"),
                                     std::string("GET / HTTP/1.1\r\nHost: x\r\nNo colon here\r\n"),
                                     std::string("GET / HTTP/1.1\r\nHost: x\r\n folded\r\n")}) {
        SCOPED_TRACE(start);
        const std::string answer = only_answer(start + fields + "\r\n" + kNext);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 400 Bad Request\r\n"));
        EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
    }
}

TEST_F(HttpProtocol, RefusesOtherVersionsOfHttpAndHttp11WithoutItsHost) {
    EXPECT_THAT(only_answer("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"),
                StartsWith("HTTP/1.1 505 HTTP Version Not Supported\r\n"));
    EXPECT_THAT(only_answer("GET /metrics HTTP/1.1\r\n\r\n"),
                StartsWith("HTTP/1.1 400 Bad Request\r\n"));
}

// The absolute form of a target names the same document as its path.
TEST_F(HttpProtocol, TakesAbsoluteTargets) {
    const std::string answer = only_answer(
        "GET http://monitor:8080/metrics HTTP/1.1\r\nHost: monitor:8080\r\n"
        "Connection: close\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answer, HasSubstr("\nrivo_reports_total 0\n"));
}

}  // namespace
}  // namespace rivo::http

namespace rivo::http {
namespace {

// A route that acts when asked takes POST without a body; a body is refused (it would never
// be read), and every other route still refuses POST.
TEST(HttpPost, OnlyARouteThatTakesItAndOnlyWithoutABody) {
    int posted = 0;
    std::vector<HttpRoute> routes;
    routes.push_back({"/act", [&posted](const HttpRequest& request) {
                          if (request.method == "POST") ++posted;
                          return plain_response(202, request.method);
                      }});
    routes.back().accepts_post = true;
    routes.push_back({"/read", [](const HttpRequest&) { return plain_response(200, "read"); }});
    std::ostringstream errors;
    HttpServer server(std::move(routes), errors);
    server.start(HttpAddress{"127.0.0.1", 0});
    const auto answer = [&server](const std::string& bytes) {
        const int fd = http_client::connect_to(server.port());
        http_client::send_all(fd, bytes);
        bool closed = false;
        const auto answers = http_client::read_answers(fd, 1, 5, &closed);
        ::close(fd);
        return answers.empty() ? std::string() : answers[0];
    };
    EXPECT_THAT(answer("POST /act HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"),
                StartsWith("HTTP/1.1 202"));
    EXPECT_THAT(answer("POST /act HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"),
                StartsWith("HTTP/1.1 413"));
    EXPECT_THAT(answer("POST /read HTTP/1.1\r\nHost: x\r\n\r\n"), StartsWith("HTTP/1.1 405"));
    EXPECT_THAT(answer("PUT /act HTTP/1.1\r\nHost: x\r\n\r\n"), StartsWith("HTTP/1.1 405"));
    EXPECT_THAT(answer("GET /act HTTP/1.1\r\nHost: x\r\n\r\n"), HasSubstr("GET"));
    EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace rivo::http
