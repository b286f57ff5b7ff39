#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web/answer_cache.hpp"
#include "web/history_output.hpp"
#include "web/history_store.hpp"
#include "web/http_routes.hpp"
#include "web/stability_view.hpp"

namespace rivo::web {

// Where Debian's libjs-dygraphs puts the charting library the history pages draw with.
inline constexpr const char* kChartLibraryFolder = "/usr/share/javascript/dygraphs";

// The documents of the held history, added to the view's routes:
//   /history, /history.json?from=&to=&points=N   the time charts and their buckets
//   /stability, /stability.json[?run=N]          the deviations, holdovers and lock summary
//   /pages/NAME.js, /pages/NAME.css              the pages' own scripts and styles (web/pages)
//   /js/dygraph.min.js, /js/dygraph.min.css      the charting library, read from library_folder
// and the history's figures added to the answer of /metrics. Returns the answers they keep, for
// their owner to let go of those past their minute when the view is idle.
std::shared_ptr<AnswerCache> add_history_routes(std::vector<http::HttpRoute>& routes,
                                                const HistoryStore& store,
                                                const HistoryOutput& counts,
                                                StabilityView& stability,
                                                std::string library_folder);

}  // namespace rivo::web
