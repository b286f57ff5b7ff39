#pragma once

#include <string>

#include "web/history_store.hpp"
#include "web/stability_view.hpp"

namespace rivo::web {

// What the held history adds to /metrics: the holdover in progress, the lock losses and
// holdover episodes since start, the locked fraction of the history and the Allan deviation
// of the longest run at 1, 10 and 100 tau0 (when figures have been computed).
std::string history_metrics_text(const HistoryView& view, long long lock_losses,
                                 long long holdovers, const StabilityView::Figures* figures);

// The length of the holdover the newest complete report is in (seconds; 0 when locked or not
// yet locked at all in the history held).
double holdover_in_progress_s(const HistoryView& view);

// The share of the held complete reports' time that was locked; NaN without any.
double locked_fraction(const HistoryView& view);

}  // namespace rivo::web
