#pragma once

#include <string>
#include <vector>

#include "http/http_route.hpp"
#include "web/event_store.hpp"

namespace rivo::web {

// The events, added to the view's routes:
//   /events                      the list, newest first, with the figures
//   /events.json?from=&to=       the same as JSON (from, to: seconds since 1970 or ISO 8601)
// and rivo_events_total added to the answer of /metrics.
void add_event_routes(std::vector<http::HttpRoute>& routes, const EventStore& events);

// An events page as the answer: never cached unchecked, and allowed no script at all.
http::HttpResponse events_page_answer(std::string page);

}  // namespace rivo::web
