#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/history_store.hpp"

// /history.json: the held reports between two times cut into at most N buckets of equal width,
// each series' minimum, maximum and mean in each (and the count of complete reports), so that
// a chart of any span draws every extreme: one spike in 30 days is the maximum of its bucket.
namespace rivo::web {

struct HistoryQuery {
    std::optional<double> from_s, to_s;  // by default the oldest and the newest report held
    int points = kDefaultPoints;
    static constexpr int kDefaultPoints = 1000;
    static constexpr int kMostPoints = 10000;
};

// Reads from=, to= (seconds since 1970 or an ISO 8601 time) and points=; a one-line reason
// in why when one is not understood.
std::optional<HistoryQuery> parse_history_query(std::string_view from, std::string_view to,
                                                std::string_view points, std::string& why);

// The document; past_done says whether the data log's past has been read in yet.
std::string history_json(const HistoryView& view, const HistoryQuery& query, bool past_done,
                         double span_s);

}  // namespace rivo::web
