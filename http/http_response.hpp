#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rivo::http {

// An answer of the HTTP view: its status, type, fields and body. The body may be shared with
// what it came from (a snapshot's picture), so that a slow reader holds no copy of its own.
struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> fields;  // beyond those every answer has
    std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
    // False for the answer to a HEAD whose body was never made: no Content-Length is said.
    bool length_known = true;

    void set_body(std::string text, std::string type) {
        body = std::make_shared<const std::string>(std::move(text));
        content_type = std::move(type);
    }
};

// "<status> <reason>: text" as plain text, with a line end.
HttpResponse plain_response(int status, std::string_view text);

// The status line and the header fields of response, ending in the empty line: those of the
// response itself, Content-Type, Content-Length (of the whole body, also for HEAD, unless
// its length is not known), Date (of
// now), the fields every answer of the view has, and what the connection does next. An
// HTTP/1.1 connection stays unless it says "Connection: close"; an HTTP/1.0 one is kept only
// when its client asked for it, and then says "Connection: keep-alive".
std::string response_head(const HttpResponse& response, int minor_version, bool keep_alive,
                          std::time_t now);

std::string_view reason_phrase(int status);

}  // namespace rivo::http
