#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/serial_line.hpp"
#include "http/http_route.hpp"
#include "web/liveness_store.hpp"
#include "web/web_snapshot.hpp"

namespace rivo::web {

// The view's documents, read from the last published snapshot and the port's open flag:
//   /             the page (picture and values, live; ?scale=N enlarges the picture)
//   /screen.png   the picture of the last status report, 640x480 palette PNG
//   /status.json  the last report's values, the report count, the port
//   /metrics      the Prometheus text format
//   /values       the page's value list, for its script
// receiver names the receiver in the page's title (none: "receiver"). With live, every document
// tells what the detector says now of the receiver and its port (answering, since when, the
// start, the silence limit), and the status document names the store's view address.
std::vector<http::HttpRoute> view_routes(const SnapshotStore& store, const SerialLine& line,
                                         const std::string& version,
                                         std::function<std::string()> receiver = {},
                                         const LivenessStore* live = nullptr);

}  // namespace rivo::web
