#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fleet/receiver_row.hpp"
#include "http/http_route.hpp"
#include "web/event_store.hpp"

namespace rivo::fleet {

// The table as last published by the fleet's main thread, for the server's threads: each
// answer reads the latest whole one (the rows and their JSON, made once per change), so no
// request waits for the broker or for another request.
class FleetView {
  public:
    struct Published {
        std::vector<ReceiverRow> rows;
        std::shared_ptr<const std::string> json;  // /fleet.json
        double made_utc_s = 0;
    };

    FleetView();
    void publish(std::vector<ReceiverRow> rows, double now_s);  // the main thread
    std::shared_ptr<const Published> latest() const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Published> latest_;
};

// What the routes read besides the table.
struct FleetViewSources {
    const FleetView* view = nullptr;
    const web::EventStore* events = nullptr;
    std::function<bool()> broker_connected;
    std::string version;
    // Asks the main thread to forget a receiver; false when the table has none of that name.
    std::function<bool(const std::string& receiver)> forget;
};

// Whether a request that changes something comes from this server's own page: a browser
// says where a request comes from (Origin, Sec-Fetch-Site), so another site's page cannot
// make it; a request that says nothing of it (curl) is taken.
bool from_own_page(const http::HttpRequest& request);

// The fleet's documents: / (the table as a page), /fleet.json, /events, /events.json
// (?from=&to=&receiver=), /metrics, the pages' scripts and style under /pages/, and
// POST /forget?receiver=NAME, which drops a receiver taken out of the fleet.
std::vector<http::HttpRoute> fleet_routes(const FleetViewSources& sources);

}  // namespace rivo::fleet
