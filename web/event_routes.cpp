/*
 * Connects an event store to the view's HTTP routes: it extends the metrics answer already in the
 * table and appends an HTML page and a JSON document. The handlers read the store at each request,
 * so they show its current content. The metrics route must be in the table beforehand, or its
 * figures are not extended.
 */
#include "web/event_routes.hpp"

#include <limits>

#include "web/history_json.hpp"

namespace rivo::web {

http::HttpResponse events_page_answer(std::string page) {
    http::HttpResponse response;
    response.set_body(std::move(page), "text/html; charset=utf-8");
    response.fields.emplace_back("Cache-Control", "no-cache");
    // base-uri, form-action and frame-ancestors do not fall back to default-src, so each is closed
    // by name. Styles must be inline in the page, since external sheets are blocked.
    response.fields.emplace_back("Content-Security-Policy",
                                 "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
                                 "form-action 'none'; frame-ancestors 'none'");
    return response;
}

void add_event_routes(std::vector<http::HttpRoute>& routes, const EventStore& events) {
    // The handlers keep this bare pointer, so the store must outlive the routes.
    const EventStore* e = &events;
    for (http::HttpRoute& route : routes) {
        if (route.path != "/metrics") continue;
        // The old handler is moved into the closure before the assignment replaces it. A second
        // call would wrap it again and append the figures twice.
        route.answer = [e, base = std::move(route.answer)](const http::HttpRequest& request) {
            http::HttpResponse response = base(request);
            response.set_body(*response.body + events_metrics(e->made()), response.content_type);
            return response;
        };
    }
    routes.push_back({"/events", [e](const http::HttpRequest&) {
                          return events_page_answer(
                              events_page(e->between(-std::numeric_limits<double>::infinity(),
                                                     std::numeric_limits<double>::infinity()),
                                          e->receiver()));
                      }});
    routes.push_back({"/events.json", [e](const http::HttpRequest& request) {
                          std::string why;
                          const auto query = parse_history_query(
                              request.query_value("from"), request.query_value("to"), "", why);
                          if (!query) return http::plain_response(400, why);
                          constexpr double kAll = std::numeric_limits<double>::infinity();
                          http::HttpResponse response;
                          // A bound left out becomes infinite: from=100 alone asks for 100 to
                          // +infinity.
                          response.set_body(events_json(e->between(query->from_s.value_or(-kAll),
                                                                   query->to_s.value_or(kAll)),
                                                        e->receiver()),
                                            "application/json");
                          return response;
                      }});
}

}  // namespace rivo::web
