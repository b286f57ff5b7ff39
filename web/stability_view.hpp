#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "analysis/report_history.hpp"
#include "analysis/stability.hpp"
#include "web/history_store.hpp"

namespace rivo::web {

// The stability document of the held history, recomputed at most once a minute (and once more
// when the data log's past has been read in), on a thread of its own at the lowest priority,
// and only when someone asks: a page, /stability.json or a scrape of /metrics.
class StabilityView {
  public:
    static constexpr double kRefresh_s = 60;

    struct Figures {
        std::shared_ptr<const analysis::ReportHistory> history;
        std::string json;  // the default document (the longest run)
        // Allan deviation at 1, 10 and 100 tau0 of the longest run; NaN where it has no terms.
        std::array<double, 3> adev{};
        double tau0_s = 0;
        long long reports = 0;
    };
    static constexpr std::array<std::size_t, 3> kAdevMultiples = {1, 10, 100};

    // now_s: a monotonic clock in seconds. unreadable: what the data log's reading left
    // unread, for the document (called after the past is read).
    using Unreadable = std::function<void(analysis::StabilityDocument&)>;
    StabilityView(const HistoryStore& store, std::function<double()> now_s, Unreadable unreadable);
    ~StabilityView();
    StabilityView(const StabilityView&) = delete;
    StabilityView& operator=(const StabilityView&) = delete;

    // The figures as last computed, asking for new ones when they are due; with wait_s > 0 and
    // none computed yet, waits up to that long for the first.
    std::shared_ptr<const Figures> figures(double wait_s = 0);

    // The document of run (counting from 1) from the last figures' history; its error says
    // when there is no such run.
    analysis::StabilityDocument document_of_run(const Figures& figures, std::size_t run) const;

    // The work itself, callable directly.
    static Figures compute(const HistoryView& view, const Unreadable& unreadable);

  private:
    void run();

    const HistoryStore& store_;
    std::function<double()> now_s_;
    Unreadable unreadable_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::shared_ptr<const Figures> figures_;
    double computed_at_s_ = -1e300;
    bool computed_with_past_ = false;
    bool wanted_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace rivo::web
