/*
 * Feeds byte strings to HttpRequestReader without a socket and checks how far it gets, which
 * status a refusal carries and what the finished request holds. The tables of good and bad heads
 * go through two helpers, one giving the bytes in a single feed and one giving them singly, so a
 * result cannot depend on where the input happens to be split. A reader takes one head and then
 * stops until reset, an order the later tests follow when they pass from one request to the next.
 */
#include "http/http_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rivo::http {
namespace {

using State = HttpRequestReader::State;

struct Outcome {
    State state;
    int status;  // when Failed
    // Bytes the reader accepted, which can be fewer than were offered.
    std::size_t taken;
};

// The caller owns the reader and passes it in, so the request and the failure reason can still be
// inspected after the outcome is returned.
Outcome read_whole(const std::string& bytes, HttpRequestReader& reader) {
    const std::size_t taken = reader.feed(bytes);
    return {reader.state(), reader.failure_status(), taken};
}

// The same bytes one at a time, as a slow client sends them.
Outcome read_bytewise(const std::string& bytes, HttpRequestReader& reader) {
    std::size_t taken = 0;
    for (const char c : bytes) {
        // The view points at the loop's own c, gone by the next turn, so the reader must copy what
        // it wants to keep. A feed that takes nothing ends the loop, and taken then counts an
        // unbroken run from the start.
        if (reader.feed(std::string_view(&c, 1)) == 0) break;
        ++taken;
    }
    return {reader.state(), reader.failure_status(), taken};
}

TEST(HttpRequestReader, AcceptsWellFormedHeadsAndTellsWhetherTheConnectionStays) {
    // The last two columns are linked: "Content-Length: 5, 5" agrees with itself and announces a
    // body, so keep_alive is false even on HTTP/1.1, while a length of 0 announces none and the
    // connection stays.
    const struct {
        const char* head;
        const char* path;
        const char* query;
        int minor;
        bool keep_alive;
        bool has_body;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "/", "", 1, true, false},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "/metrics", "", 1, false,
         false},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n", "/", "", 1, false, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nconnection: CLOSE\r\n\r\n", "/", "", 1, false, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: keep-alive, Close\r\n\r\n", "/", "", 1, false,
         false},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\nConnection: cLoSe\r\n\r\n", "/",
         "", 1, false, false},
        // HTTP/1.0 closes unless it asks to keep the connection.
        {"GET / HTTP/1.0\r\n\r\n", "/", "", 0, false, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "/", "", 0, true, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", "/", "", 0, false, false},
        // A later minor version is taken as 1.1.
        {"GET / HTTP/1.7\r\nHost: x\r\n\r\n", "/", "", 1, true, false},
        // Line feeds alone end lines too; empty lines before a request are passed over.
        {"GET /values HTTP/1.1\nHost: x\n\n", "/values", "", 1, true, false},
        {"\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n", "/", "", 1, true, false},
        {"GET /?scale=3 HTTP/1.1\r\nHost: x\r\n\r\n", "/", "scale=3", 1, true, false},
        // The absolute form names the path after the host.
        {"GET http://monitor:8080/metrics?a=b HTTP/1.1\r\nHost: monitor\r\n\r\n", "/metrics", "a=b",
         1, true, false},
        {"GET HTTP://monitor HTTP/1.1\r\nHost: monitor\r\n\r\n", "/", "", 1, true, false},
        {"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", "*", "", 1, true, false},
        // Nothing is decoded: the path is what was sent.
        {"GET /%2e%2e/metrics HTTP/1.1\r\nHost: x\r\n\r\n", "/%2e%2e/metrics", "", 1, true, false},
        // A body is never read, so the connection cannot go on after it.
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5, 5\r\n\r\n", "/", "", 1, false, true},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", "/", "", 1, true, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "/", "", 1, false,
         true},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Empty:\r\nX-Blanks: \t a b \t\r\n\r\n", "/", "", 1, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        for (const auto read : {read_whole, read_bytewise}) {
            // A new reader for each pass, since one that has completed takes nothing more before a
            // reset.
            HttpRequestReader reader;
            const Outcome outcome = read(c.head, reader);
            // An assertion that stops the test, because the request's fields mean nothing unless
            // the head completed.
            ASSERT_EQ(outcome.state, State::Complete) << reader.failure_reason();
            // Empty lines passed over count as taken too: the plain 27-byte head with two of them
            // in front gives 31.
            EXPECT_EQ(outcome.taken, std::string(c.head).size());
            const HttpRequest& request = reader.request();
            EXPECT_EQ(request.path, c.path);
            EXPECT_EQ(request.query, c.query);
            EXPECT_EQ(request.minor_version, c.minor);
            EXPECT_EQ(request.keep_alive, c.keep_alive);
            EXPECT_EQ(request.has_body, c.has_body);
        }
    }
}

TEST(HttpRequestReader, RefusesMalformedHeadsWithTheirStatus) {
    // The same 9000 letters are refused with 414 in the request line and 431 in a field.
    const std::string long_target = "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n";
    const std::string long_field = "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n";
    // 101 short fields, about 1100 bytes in all, so it is their number that is refused and not
    // their size.
    std::string many_fields = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 100; ++i) many_fields += "X-Many: b\r\n";
    // 50 lines of 710 bytes, each far shorter than the 9000-byte field above, come to 35,516 bytes
    // with the request line. There is no Host and no closing empty line, so the 431 has to come
    // before the head ends.
    std::string long_head = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 50; ++i) long_head += "X-Long: " + std::string(700, 'c') + "\r\n";
    // Several heads stop after the faulty line, with no empty line to end them. A reader that
    // waited for the whole head would still be Reading there, and the state check would fail.
    const struct {
        std::string head;
        int status;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", 400},                        // no Host
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},  // two
        {"GET / HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", 400},
        {"GET /  HTTP/1.1\r\n", 400},
        {"GET / HTTP/1.1 \r\n", 400},
        {"GET /\r\n", 400},  // no version: not HTTP/1.x
        {"GET / http/1.1\r\n", 400},
        {"GET / HTTP/11\r\n", 400},
        {"GET / HTTP/2.0\r\n", 505},
        {"GET / HTTP/0.9\r\n", 505},
        {"GET metrics HTTP/1.1\r\n", 400},
        {"GET http:///metrics HTTP/1.1\r\n", 400},
        {"GET * HTTP/1.1\r\n", 400},
        {"G(T / HTTP/1.1\r\n", 400},
        {"GET / HTTP/1.1\rHost: x\r\n\r\n", 400},     // a carriage return alone
        {"GET / HTTP/1.1\r\n Host: x\r\n\r\n", 400},  // folded
        {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n: x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nX: a\x01z\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5, 6\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length:\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {long_target, 414},
        {long_field, 431},
        {many_fields + "\r\n", 431},
        {long_head, 431},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters so that a failure does not print thousands of repeated letters.
        SCOPED_TRACE(c.head.substr(0, 80));
        for (const auto read : {read_whole, read_bytewise}) {
            HttpRequestReader reader;
            const Outcome outcome = read(c.head, reader);
            ASSERT_EQ(outcome.state, State::Failed);
            EXPECT_EQ(outcome.status, c.status) << reader.failure_reason();
            EXPECT_FALSE(reader.failure_reason().empty());
        }
    }
}

// A TLS hello or binary noise is refused at its first byte, not after a line's worth.
TEST(HttpRequestReader, RefusesWhatIsNoHttpAtOnce) {
    // The lengths are given because a string built from a bare literal ends at its first zero
    // byte: "\0GET" would come out empty.
    for (const std::string& noise :
         {std::string("\x16\x03\x01\x02\x00", 5), std::string("\0GET", 4),
          std::string("GET\x01 / HTTP/1.1", 15), std::string("\xff\xfe", 2)}) {
        HttpRequestReader reader;
        const std::size_t taken = reader.feed(noise);
        EXPECT_EQ(reader.state(), State::Failed);
        EXPECT_EQ(reader.failure_status(), 400);
        // The bound comes from "GET\x01", where three valid letters precede the bad byte, the
        // fourth.
        EXPECT_LE(taken, 4U);
        // A failed reader keeps none of the input buffered.
        EXPECT_EQ(reader.held_bytes(), 0U);
    }
}

TEST(HttpRequestReader, TakesOneHeadAndLeavesWhatFollows) {
    const std::string first = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string second = "GET /status.json HTTP/1.1\r\nHost: x\r\n\r\n";
    HttpRequestReader reader;
    EXPECT_EQ(reader.state(), State::Waiting);
    // Both requests are offered but only the first one's 34 bytes are taken. The caller has to
    // keep the rest and offer it again after reset.
    EXPECT_EQ(reader.feed(first + second), first.size());
    EXPECT_EQ(reader.request().path, "/metrics");
    EXPECT_EQ(reader.feed(second), 0U);  // nothing more until reset
    reader.reset();
    EXPECT_EQ(reader.held_bytes(), 0U);
    // Ten bytes end inside the target, at "GET /statu", so no line is complete and all ten must be
    // held.
    EXPECT_EQ(reader.feed(second.substr(0, 10)), 10U);
    EXPECT_EQ(reader.state(), State::Reading);
    EXPECT_EQ(reader.held_bytes(), 10U);
    // The count is for this call alone: 28 of the second request's 38 bytes.
    EXPECT_EQ(reader.feed(second.substr(10)), second.size() - 10);
    EXPECT_EQ(reader.request().path, "/status.json");
}

TEST(HttpRequestReader, DecodesQueryValues) {
    HttpRequestReader reader;
    // Splitting at & comes before decoding, and a plus sign becomes a space, so a+b%2Cc reads as
    // "a b,c". An escape that is not hexadecimal is left as it was sent.
    reader.feed("GET /?a=1&scale=%33&text=a+b%2Cc&flag&bad=%zz HTTP/1.1\r\nHost: x\r\n\r\n");
    const HttpRequest& request = reader.request();
    EXPECT_EQ(request.query_value("scale"), "3");
    EXPECT_EQ(request.query_value("text"), "a b,c");
    // A name without a value and a name not sent both give an empty string, so query_value alone
    // cannot tell them apart.
    EXPECT_EQ(request.query_value("flag"), "");
    EXPECT_EQ(request.query_value("bad"), "%zz");
    EXPECT_EQ(request.query_value("missing"), "");
}

}  // namespace
}  // namespace rivo::http
