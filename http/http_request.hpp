#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rivo::http {

// One HTTP/1.x request's head: its line and its header fields, checked.
struct HttpRequest {
    std::string method;     // case matters: "GET", never "get"
    std::string path;       // the target up to '?', exactly as sent: nothing decoded
    std::string query;      // what follows the '?', or empty
    int minor_version = 1;  // HTTP/1.0 or HTTP/1.1
    std::vector<std::pair<std::string, std::string>> fields;  // names in lower case
    bool keep_alive = false;  // the connection may carry another request after this one
    bool has_body = false;    // a body follows, which this view never reads

    // The value of the query's NAME=VALUE pair, percent-decoded; empty when there is none.
    std::string query_value(std::string_view name) const;
};

// Reads one request's head a byte at a time as it comes off a connection, holding no more
// than the head itself and doing no I/O, so a client that sends a byte now and then costs
// nothing but the bytes it sent. Whatever is wrong with a head is found as soon as the byte
// that makes it wrong arrives (a TLS hello fails at its first byte), with the status to
// answer it with.
class HttpRequestReader {
  public:
    static constexpr std::size_t kLineBytes = 8 * 1024;   // the request line, each field line
    static constexpr std::size_t kHeadBytes = 32 * 1024;  // the whole head
    static constexpr std::size_t kFields = 100;

    enum class State { Waiting, Reading, Complete, Failed };

    // Takes bytes up to the end of the head (or of what is wrong) and returns how many; what
    // it leaves belongs to what follows the head (a body or the next request).
    std::size_t feed(std::string_view bytes);

    State state() const { return state_; }
    // The request, once Complete.
    const HttpRequest& request() const { return request_; }
    // Once Failed: the status to answer with (400, 414, 431 or 505) and why, in a few words.
    int failure_status() const { return failure_status_; }
    const std::string& failure_reason() const { return failure_reason_; }
    // The bytes of the head held so far.
    std::size_t held_bytes() const { return line_.size() + head_fields_bytes_; }

    // Ready for the next request on the same connection.
    void reset() { *this = HttpRequestReader{}; }

  private:
    bool take(char byte);  // false once the head is complete or has failed
    void end_of_line();
    void request_line();
    void field_line();
    void end_of_head();
    void fail(int status, std::string reason);

    State state_ = State::Waiting;
    HttpRequest request_;
    std::string line_;
    bool after_cr_ = false;
    bool have_request_line_ = false;
    std::size_t head_bytes_ = 0;
    std::size_t head_fields_bytes_ = 0;
    int failure_status_ = 0;
    std::string failure_reason_;
};

}  // namespace rivo::http
