/*
 * Runs a live HttpServer on loopback and checks the raw bytes it answers. The fixture's
 * publish_report draws on a Screen and puts a snapshot into the SnapshotStore, which the routes
 * made by view_routes read while the server is running; the PortFlag stands beside the store as a
 * second, live input. Requests mostly go through get or talk, which open a fresh connection and
 * read until the server closes it. The two HttpServerStart tests build their own servers instead,
 * because they look at starting and stopping.
 */
#include "http/http_server.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

#include "screen/png_writer.hpp"
#include "tests/http/http_test_client.hpp"
#include "tests/support/sample_report.hpp"
#include "web/http_routes.hpp"

namespace rivo::http {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using http_client::body_of;
using http_client::PortFlag;
using http_client::talk;

// Connection: close makes the server end the connection, which is how talk knows the answer is
// complete; otherwise it could sit out its ten-second read timeout. The target is sent exactly as
// given, so odd paths reach the server unnormalised.
std::string get(int port, const std::string& target, const std::string& method = "GET") {
    return talk(port, method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
}

class HttpView : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, so tests ask server.port() for the real one.
    void SetUp() override { server.start(HttpAddress{"127.0.0.1", 0}); }

    // The number also sets where the line ends, so reports 1 and 2 give different pictures.
    // Nothing here clears the screen between calls.
    void publish_report(long long number) {
        StatusReport report = testing::sample_report();
        report.number = number;
        screen.set_palette(5, 0x102030);
        screen.line(0, 0, 639, static_cast<double>(number), 5);
        store.publish(web::make_web_snapshot(report, screen));
    }

    Screen screen;
    web::SnapshotStore store;
    PortFlag line;
    std::ostringstream errors;
    // Declared last so that it is destroyed first: its routes read store and line, and it writes
    // to errors, while it runs.
    HttpServer server{web::view_routes(store, line, "0.1.0"), errors};
};

TEST_F(HttpView, ServesTheLastPublishedPictureExactly) {
    publish_report(1);
    publish_report(2);
    const std::string answer = get(server.port(), "/screen.png");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer, HasSubstr("Content-Type: image/png"));
    EXPECT_THAT(answer, HasSubstr("X-Rivo-Report: 2"));
    EXPECT_EQ(body_of(answer), encode_png(screen));
}

// The view serves whole documents: a client's Range, even one past the end of the picture,
// gets the whole picture and nothing read beyond it.
TEST_F(HttpView, AnswersEveryRangeWithTheWholeDocument) {
    publish_report(1);
    const std::string png = encode_png(screen);
    // An end past the picture, a range wholly past it, one inside it, a list and a suffix. If
    // ranges were honoured, bytes=2-5 would bring back four bytes with a 206.
    for (const char* range : {"bytes=0-99999999", "bytes=100000-100099", "bytes=2-5",
                              "bytes=0-1,100000-100099", "bytes=-5"}) {
        SCOPED_TRACE(range);
        for (const char* target : {"/screen.png", "/metrics"}) {
            SCOPED_TRACE(target);
            const std::string answer =
                talk(server.port(), std::string("GET ") + target +
                                        " HTTP/1.1\r\nHost: x\r\nRange: " + range +
                                        "\r\nConnection: close\r\n\r\n");
            EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
            if (std::string(target) == "/screen.png") {
                EXPECT_EQ(body_of(answer), png);
            }
        }
    }
}

TEST_F(HttpView, AnswersHeadWithTheHeadersAlone) {
    publish_report(1);
    const std::string answer = get(server.port(), "/screen.png", "HEAD");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    // The length is that of the body a GET would get, although no body follows the head.
    EXPECT_THAT(answer, HasSubstr("Content-Length: " + std::to_string(encode_png(screen).size())));
    EXPECT_EQ(body_of(answer), "");
}

TEST_F(HttpView, ServesEachDocumentWithItsType) {
    publish_report(3);
    // The newlines around the metrics sample pin a whole line, so a count of 30 would not match.
    // Scale 3 turns the 640 by 480 picture into 1920 by 1440.
    const struct {
        const char* target;
        const char* type;
        const char* content;
    } documents[] = {
        {"/", "text/html; charset=utf-8", "<img id=\"picture\""},
        {"/?scale=3", "text/html; charset=utf-8", "width=\"1920\" height=\"1440\""},
        {"/status.json", "application/json", "{\"reports\":3,"},
        {"/metrics", "text/plain; version=0.0.4; charset=utf-8", "\nrivo_reports_total 3\n"},
        {"/values", "text/html; charset=utf-8", "<dt>Serial port</dt><dd>open</dd>"},
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.target);
        const std::string answer = get(server.port(), document.target);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
        EXPECT_THAT(answer, HasSubstr(std::string("Content-Type: ") + document.type + "\r\n"));
        EXPECT_THAT(body_of(answer), HasSubstr(document.content));
    }
}

TEST_F(HttpView, ReadsThePortAsItIsNow) {
    // The flag changes without a new snapshot being published, so the answer has to come from
    // connected() at the time of the request. It is atomic because the server's threads read it
    // while the test writes it.
    line.present = false;
    EXPECT_THAT(get(server.port(), "/metrics"), HasSubstr("\nrivo_port_open 0\n"));
    line.present = true;
    EXPECT_THAT(get(server.port(), "/status.json"), HasSubstr("\"port_open\":true"));
}

TEST_F(HttpView, HasNoPictureBeforeTheFirstReport) {
    const std::string answer = get(server.port(), "/screen.png");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 503"));
    EXPECT_THAT(answer, HasSubstr("Retry-After: 6"));
    EXPECT_THAT(get(server.port(), "/"), HasSubstr("waiting for the first status report"));
}

TEST_F(HttpView, RefusesEveryMethodThatIsNotAReadAndEveryOtherPath) {
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT"}) {
        SCOPED_TRACE(method);
        const std::string answer = get(server.port(), "/", method);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 405"));
        EXPECT_THAT(answer, HasSubstr("Allow: GET, HEAD\r\n"));
    }
    // Announces a body of 100000000 bytes but sends four, so the refusal has to come from the head
    // without waiting for the rest.
    EXPECT_THAT(talk(server.port(),
                     "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: "
                     "100000000\r\n\r\nxxxx"),
                StartsWith("HTTP/1.1 405"));
    // /screen-png and /statusXjson would match if the dot in a route were taken as a regular
    // expression's wildcard; the others try case, doubled or trailing characters and climbing
    // paths.
    for (const char* target : {"/../screen.png", "/screen.png/", "/etc/passwd", "/%2e%2e/metrics",
                               "/index.html", "//metrics", "/screen-png", "/statusXjson",
                               "/status.json/", "/Metrics", "/metrics.", "/screen.pngx"}) {
        SCOPED_TRACE(target);
        EXPECT_THAT(get(server.port(), target), StartsWith("HTTP/1.1 404"));
    }
}

TEST_F(HttpView, RefusesOversizedRequestsAndGarbage) {
    const std::string long_header =
        "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(100000, 'a') +
        "\r\nConnection: close\r\n\r\n";
    EXPECT_THAT(talk(server.port(), long_header), StartsWith("HTTP/1.1 4"));
    EXPECT_THAT(get(server.port(), "/" + std::string(20000, 'a')), StartsWith("HTTP/1.1 4"));
    // Short header lines, but so many that the request could fill the memory.
    std::string many_headers = "GET / HTTP/1.1\r\nHost: x\r\n";
    // 5000 lines of 21 bytes make 105000 bytes of headers, though no single line is long.
    for (int i = 0; i < 5000; ++i) many_headers += "X-Many: header line\r\n";
    EXPECT_THAT(talk(server.port(), many_headers + "\r\n"), StartsWith("HTTP/1.1 431"));
    // The length 15 is given because the bytes contain zeros; built from the bare literal, the
    // string would end after four bytes.
    const std::string garbage("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15);
    const std::string answer = talk(server.port(), garbage);
    EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 400", 0) == 0) << answer;
    // And it still answers.
    EXPECT_THAT(get(server.port(), "/metrics"), StartsWith("HTTP/1.1 200"));
}

TEST_F(HttpView, StopsAtOnceWhateverItsClientsDo) {
    // An idle connection and a request that never ends hold two workers.
    const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    const int slow = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The head lacks its closing blank line, so the server cannot answer yet. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a signal that ends the test program.
    ASSERT_GT(::send(slow, "GET / HTTP/1.1\r\nHo", 19, MSG_NOSIGNAL), 0);
    // Both sockets are still open here, so the stop cannot be owed to a client going away.
    EXPECT_TRUE(server.stop_within(0.5));
    ::close(idle);
    ::close(slow);
}

TEST(HttpServerStart, SaysWhyAnAddressCannotBeHad) {
    web::SnapshotStore store;
    PortFlag line;
    std::ostringstream errors;
    HttpServer first(web::view_routes(store, line, "0.1.0"), errors);
    first.start(HttpAddress{"127.0.0.1", 0});
    HttpServer second(web::view_routes(store, line, "0.1.0"), errors);
    // The first server keeps listening throughout, so its port is surely taken. The message has to
    // name the address and the port.
    try {
        second.start(HttpAddress{"127.0.0.1", first.port()});
        FAIL() << "a port in use was taken";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(),
                    HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(first.port())));
    }
    EXPECT_TRUE(first.stop_within(5));
}

// A stop that comes before the server's thread has begun to accept must still end it.
TEST(HttpServerStart, StopsEvenRightAfterStarting) {
    web::SnapshotStore store;
    PortFlag line;
    std::ostringstream errors;
    int left_running = 0;
    // The moment between starting and accepting is short, so many rounds are needed to hit it.
    // Failures are counted and reported once at the end.
    for (int i = 0; i < 2000; ++i) {
        HttpServer server(web::view_routes(store, line, "0.1.0"), errors);
        server.start(HttpAddress{"127.0.0.1", 0});
        if (!server.stop_within(2)) ++left_running;
    }
    EXPECT_EQ(left_running, 0);
}

}  // namespace
}  // namespace rivo::http
