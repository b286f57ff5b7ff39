/*
 * Turns the last published snapshot, the serial port's open flag and the detector's word into the
 * answers of a fixed table of paths. Each handler takes its data at the moment of the request, so
 * the routes are built once and need no renewal. The two stores and the line are held by pointer
 * and must outlive the routes, while the version and the receiver function are copied into the
 * handlers that use them.
 */
#include "web/http_routes.hpp"

#include "web/status_page.hpp"

namespace rivo::web {

namespace {

// With default-src at none, whatever kind of content the page loads must be named here or the
// browser blocks it: script-src admits inline code alone, so a script served as a file of its own
// would not run.
constexpr const char* kContentSecurity =
    "default-src 'none'; img-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
    "script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

std::vector<http::HttpRoute> view_routes(const SnapshotStore& store, const SerialLine& line,
                                         const std::string& version,
                                         std::function<std::string()> receiver,
                                         const LivenessStore* live) {
    // Pointers, because the handlers capture by value and run after this function has returned.
    const SnapshotStore* s = &store;
    const SerialLine* l = &line;
    // What the detector says now; none without one (the port's flag alone).
    const auto now = [live](analysis::Liveness& copy) -> const analysis::Liveness* {
        if (live == nullptr) return nullptr;
        // Copied into the handler's own variable, so the pointer returned stays good while the
        // answer is built, whatever is stored meanwhile.
        copy = live->latest();
        return &copy;
    };
    return {
        {"/",
         [s, l, receiver, now](const http::HttpRequest& request) {
             http::HttpResponse response;
             analysis::Liveness copy;
             response.set_body(
                 status_page(*s->latest(), l->connected(), page_scale(request.query_value("scale")),
                             receiver ? receiver() : std::string(), now(copy)),
                 "text/html; charset=utf-8");
             response.fields.emplace_back("Content-Security-Policy", kContentSecurity);
             return response;
         }},
        {"/values",
         [s, l](const http::HttpRequest&) {
             http::HttpResponse response;
             response.set_body(values_html(*s->latest(), l->connected()),
                               "text/html; charset=utf-8");
             return response;
         }},
        {"/screen.png",
         [s](const http::HttpRequest&) {
             // Taken once for the whole answer: the emptiness check, the picture and the report
             // number come from one snapshot even when a new one is published in between.
             const auto snapshot = s->latest();
             if (snapshot->png.empty()) {
                 http::HttpResponse response =
                     http::plain_response(503, "no status report drawn yet");
                 response.fields.emplace_back("Retry-After", "6");
                 return response;
             }
             http::HttpResponse response;
             // The answer shares the snapshot's picture, keeping it alive while it is sent.
             response.body = std::shared_ptr<const std::string>(snapshot, &snapshot->png);
             response.content_type = "image/png";
             response.fields.emplace_back("X-Rivo-Report", std::to_string(snapshot->reports));
             return response;
         }},
        {"/status.json",
         [s, l, now, live](const http::HttpRequest&) {
             http::HttpResponse response;
             analysis::Liveness copy;
             response.set_body(status_json(*s->latest(), l->connected(), now(copy),
                                           live != nullptr ? live->view_url() : std::string()),
                               "application/json");
             return response;
         }},
        {"/metrics",
         [s, l, version, now](const http::HttpRequest&) {
             http::HttpResponse response;
             analysis::Liveness copy;
             response.set_body(metrics_text(*s->latest(), l->connected(), version, now(copy)),
                               "text/plain; version=0.0.4; charset=utf-8");
             return response;
         }},
    };
}

}  // namespace rivo::web
