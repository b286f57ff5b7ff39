#pragma once

#include <functional>
#include <string>

#include "http/http_request.hpp"
#include "http/http_response.hpp"

namespace rivo::http {

// A document the server answers: its path, matched literally and whole (no patterns, nothing
// decoded), and what answers a GET or HEAD of it. An answer runs on one of the server's
// workers, never on the thread that reads the connections, and may read anything that is
// safe to read from there (the snapshot store, a file).
struct HttpRoute {
    std::string path;
    std::function<HttpResponse(const HttpRequest&)> answer;
};

}  // namespace rivo::http
