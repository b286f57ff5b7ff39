#pragma once

#include <functional>
#include <optional>
#include <string>

#include "http/http_request.hpp"
#include "http/http_response.hpp"

namespace rivo::http {

// What an answer costs the server. Cheap ones (read from something already made) have workers
// of their own and never wait behind an expensive one; expensive ones (a walk over a month of
// history) run a few at a time, and past a short queue are refused with 503 at once.
enum class HttpCost { Cheap, Expensive };

// A document the server answers: its path, matched literally and whole (no patterns, nothing
// decoded), and what answers a GET or HEAD of it. An answer runs on one of the server's
// workers, never on the thread that reads the connections, and may read anything that is
// safe to read from there (the snapshot store, a file).
struct HttpRoute {
    std::string path;
    std::function<HttpResponse(const HttpRequest&)> answer;
    HttpCost cost = HttpCost::Cheap;
    // For an expensive route: the answer when it costs nothing now (one already made, the
    // refusal of a bad query, a HEAD), asked on a cheap worker first; empty when `answer`
    // must compute it.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> ready = {};
    // A route that does something when asked (a fleet forgetting a receiver) takes POST too,
    // without a body (none is ever read); every other route refuses it. Its answer sees the
    // method and must check where the request comes from.
    bool accepts_post = false;
};

}  // namespace rivo::http
