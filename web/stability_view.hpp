#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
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
// and only when someone asks: a page, /stability.json or a scrape of /metrics. The document
// says when it was computed ("computed_utc"); what /stability.json answers is never older
// than a minute (fresh_figures), while /metrics takes whatever is there and never waits.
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
        std::optional<std::size_t> run;  // the default document's run (counting from 1)
        double computed_s = 0;           // when the reports were taken, on the monotonic clock
        double computed_utc_s = 0;       // and on the host's UTC clock
        std::uint64_t number = 0;        // counts the computations: answers made are known by it
    };
    static constexpr std::array<std::size_t, 3> kAdevMultiples = {1, 10, 100};

    // now_s: a monotonic clock in seconds. unreadable: what the data log's reading left
    // unread, for the document (called after the past is read).
    using Unreadable = std::function<void(analysis::StabilityDocument&)>;
    // utc_now_s: the host clock for the computed time (the system clock when none is given).
    StabilityView(const HistoryStore& store, std::function<double()> now_s, Unreadable unreadable,
                  std::function<double()> utc_now_s = {});
    ~StabilityView();
    StabilityView(const StabilityView&) = delete;
    StabilityView& operator=(const StabilityView&) = delete;

    // The figures as last computed, asking for new ones when they are due; with wait_s > 0 and
    // none computed yet, waits up to that long for the first.
    std::shared_ptr<const Figures> figures(double wait_s = 0);
    // Figures not older than kRefresh_s (nor from before the past was read in): when the last
    // are older, waits up to wait_s for new ones, and returns the newest there are then.
    std::shared_ptr<const Figures> fresh_figures(double wait_s);
    // Whether figures are the newest and not older than kRefresh_s.
    bool is_fresh(const Figures& figures) const;
    double now_s() const { return now_s_(); }

    // The document of run (counting from 1) from the last figures' history; its error says
    // when there is no such run.
    analysis::StabilityDocument document_of_run(const Figures& figures, std::size_t run) const;

    // The work itself, callable directly.
    static Figures compute(const HistoryView& view, const Unreadable& unreadable);

    // The document's JSON with "computed_utc" (ISO 8601) as its first member.
    static std::string with_computed_time(const std::string& json, double utc_s);

  private:
    void run();
    bool stale_locked() const;

    const HistoryStore& store_;
    std::function<double()> now_s_;
    Unreadable unreadable_;
    std::function<double()> utc_now_s_;
    std::uint64_t computations_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::shared_ptr<const Figures> figures_;
    double computed_at_s_ = -1e300;
    bool computed_with_past_ = false;
    bool wanted_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace rivo::web
