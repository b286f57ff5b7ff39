/*
 * Hands the finished table from the publishing thread to the HTTP handlers and builds the routes
 * that serve it. publish makes a new table and swaps one pointer under the mutex; latest copies
 * that pointer, and a published table is not altered afterwards. The handlers keep the raw view
 * and event store pointers, so both must outlive the routes. A forget request goes out through a
 * callback and leaves the published table as it is, so the row goes with a later publish.
 */
#include "fleet/fleet_view.hpp"

#include <algorithm>
#include <limits>

#include "fleet/fleet_documents.hpp"
#include "web/event_routes.hpp"
#include "web/history_json.hpp"
#include "web/page_files.hpp"

namespace rivo::fleet {

// An empty table is published at once so that latest() does not return null; the routes
// dereference it without a check.
FleetView::FleetView() {
    publish({}, 0);
}

void FleetView::publish(std::vector<ReceiverRow> rows, double now_s) {
    auto published = std::make_shared<Published>();
    // The JSON has to be made before rows is moved from. Both are done before the lock is taken,
    // so readers wait only for the pointer swap.
    published->json = std::make_shared<const std::string>(fleet_json(rows, now_s));
    published->rows = std::move(rows);
    published->made_utc_s = now_s;
    std::lock_guard lock(mutex_);
    latest_ = std::move(published);
}

std::shared_ptr<const FleetView::Published> FleetView::latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

namespace {

// Every receiver's events merged newest first: they come from many monitors' clocks, so the
// order they came in is not the order of their times.
std::vector<analysis::Event> newest_first(std::vector<analysis::Event> events) {
    // Stable, so events with equal times keep the order the store gave them.
    std::stable_sort(events.begin(), events.end(),
                     [](const analysis::Event& a, const analysis::Event& b) {
                         return a.host_utc_s > b.host_utc_s;
                     });
    return events;
}

// Names are compared exactly, so callers pass them in lower case, as the request reader gives
// them. A missing field and an empty one look the same.
std::string field(const http::HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.fields)
        if (key == name) return value;
    return {};
}

}  // namespace

bool from_own_page(const http::HttpRequest& request) {
    const std::string site = field(request, "sec-fetch-site");
    // "same-site" and "cross-site" are both refused; "none" is what a browser sends when the user
    // opened the address directly.
    if (!site.empty() && site != "same-origin" && site != "none") return false;
    const std::string origin = field(request, "origin");
    if (origin.empty()) return site.empty() || site == "same-origin" || site == "none";
    const std::string host = field(request, "host");
    return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

std::vector<http::HttpRoute> fleet_routes(const FleetViewSources& sources) {
    const FleetView* view = sources.view;
    const web::EventStore* events = sources.events;
    static constexpr double kAll = std::numeric_limits<double>::infinity();
    std::vector<http::HttpRoute> routes;
    routes.push_back(web::page_route("/", "fleet.html"));
    for (const char* file : {"fleet.js", "fleet.css", "page_rules.js"})
        routes.push_back(web::page_route(std::string("/pages/") + file, file));
    routes.push_back({"/fleet.json", [view](const http::HttpRequest&) {
                          http::HttpResponse response;
                          response.body = view->latest()->json;
                          response.content_type = "application/json";
                          response.fields.emplace_back("Cache-Control", "no-cache");
                          return response;
                      }});
    routes.push_back({"/events", [events](const http::HttpRequest&) {
                          return web::events_page_answer(web::events_page(
                              newest_first(events->between(-kAll, kAll)),
                              {"rivo-fleet: events", "Every receiver's events",
                               "<nav><a href=\"/\">Fleet</a> <a href=\"/events.json\">JSON</a>"
                               "</nav>\n",
                               true}));
                      }});
    routes.push_back({"/events.json", [events](const http::HttpRequest& request) {
                          std::string why;
                          const auto query = web::parse_history_query(
                              request.query_value("from"), request.query_value("to"), "", why);
                          // parse_history_query explains a bad range in why. An end left out of a
                          // good query becomes infinite below, so from alone reaches to the newest
                          // event.
                          if (!query) return http::plain_response(400, why);
                          const std::string receiver = request.query_value("receiver");
                          http::HttpResponse response;
                          response.set_body(
                              web::events_json(newest_first(events->between(
                                                   query->from_s.value_or(-kAll),
                                                   query->to_s.value_or(kAll), receiver)),
                                               receiver),
                              "application/json");
                          return response;
                      }});
    routes.push_back({"/metrics", [view, connected = sources.broker_connected,
                                   version = sources.version](const http::HttpRequest&) {
                          http::HttpResponse response;
                          // The pointer from latest() lives until this whole expression ends, so
                          // the rows stay valid even if a new table is published meanwhile. An
                          // empty connected counts as not connected and is not called.
                          response.set_body(
                              fleet_metrics(view->latest()->rows, connected && connected(), version),
                              "text/plain; version=0.0.4; charset=utf-8");
                          return response;
                      }});
    http::HttpRoute forget{
        "/forget", [forget = sources.forget](const http::HttpRequest& request) {
            if (request.method != "POST") {
                http::HttpResponse refusal =
                    http::plain_response(405, "POST /forget?receiver=NAME forgets a receiver");
                refusal.fields.emplace_back("Allow", "POST");
                return refusal;
            }
            if (!from_own_page(request))
                return http::plain_response(403, "only the fleet's own page may forget a receiver");
            const std::string receiver = request.query_value("receiver");
            if (receiver.empty()) return http::plain_response(400, "give ?receiver=NAME");
            // With no callback set the answer is also 404, as calling an empty std::function would
            // throw.
            if (!forget || !forget(receiver))
                return http::plain_response(404, "no receiver " + receiver + " in the table");
            // 202 and not 200, because the request has been accepted while the table may still
            // show the receiver.
            return http::plain_response(202, receiver + " is forgotten");
        }};
    forget.accepts_post = true;
    routes.push_back(std::move(forget));
    return routes;
}

}  // namespace rivo::fleet
