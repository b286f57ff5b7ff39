/*
 * Computes the stability figures on one background thread and hands them to requests as shared,
 * unchanging results. A request that finds them stale sets wanted_ and wakes the worker, which
 * computes from a view of the history without holding the lock, then swaps the new figures in and
 * wakes those waiting. figures() may answer with older results, while fresh_figures() waits, up to
 * its limit, for the computation begun last.
 */
#include "web/stability_view.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "analysis/deviations.hpp"
#include "base/utc_time.hpp"

namespace rivo::web {

StabilityView::StabilityView(const HistoryStore& store, std::function<double()> now_s,
                             Unreadable unreadable, std::function<double()> utc_now_s)
    : store_(store),
      now_s_(std::move(now_s)),
      unreadable_(std::move(unreadable)),
      utc_now_s_(std::move(utc_now_s)) {
    if (!utc_now_s_) {
        utc_now_s_ = [] {
            return std::chrono::duration<double>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    // Started last, since run() uses the members and the clock set above.
    thread_ = std::thread([this] { run(); });
}

StabilityView::~StabilityView() {
    {
        // Under the lock, so the worker cannot miss the flag between testing it and going to
        // sleep; the join then waits out a computation under way.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Call with mutex_ held. Age counts from when a computation began, and figures begun before the
// log's past was read go stale once it is.
bool StabilityView::stale_locked() const {
    return now_s_() - computed_at_s_ >= kRefresh_s || (store_.past_done() && !computed_with_past_);
}

std::shared_ptr<const StabilityView::Figures> StabilityView::figures(double wait_s) {
    std::unique_lock lock(mutex_);
    if (stale_locked()) {
        wanted_ = true;
        wake_.notify_one();
    }
    // Waits only when there are no figures yet; the result is still null if the time runs out.
    if (!figures_ && wait_s > 0) {
        done_.wait_for(lock, std::chrono::duration<double>(wait_s),
                       [this] { return figures_ != nullptr || stop_; });
    }
    return figures_;
}

std::shared_ptr<const StabilityView::Figures> StabilityView::fresh_figures(double wait_s) {
    std::unique_lock lock(mutex_);
    if (!stale_locked() && figures_ && figures_->number == computations_) return figures_;
    if (stale_locked()) {
        wanted_ = true;
        wake_.notify_one();
    }
    // The computation begun last (now, or within the minute) is the one waited for.
    done_.wait_for(lock, std::chrono::duration<double>(wait_s), [this] {
        // Numbers are given out when a computation begins: with figures 3 held and 4 under way, 3
        // != 4 keeps this waiting. wanted_ covers the gap before the worker starts, when both are
        // still 3.
        return stop_ || (!wanted_ && figures_ && figures_->number == computations_);
    });
    return figures_;
}

bool StabilityView::is_fresh(const Figures& figures) const {
    std::lock_guard lock(mutex_);
    return !stale_locked() && figures.number == computations_;
}

void StabilityView::run() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_) return;
        wanted_ = false;
        // Read before the view is taken: a past finished in between counts as not included and
        // brings a recomputation, rather than being taken for included.
        const bool past = store_.past_done();
        computed_at_s_ = now_s_();
        computed_with_past_ = past;
        const std::uint64_t number = ++computations_;
        const double at_s = computed_at_s_, at_utc_s = utc_now_s_();
        lock.unlock();
        Figures computed = compute(store_.view(), unreadable_);
        computed.computed_s = at_s;
        computed.computed_utc_s = at_utc_s;
        computed.number = number;
        computed.json = with_computed_time(computed.json, at_utc_s);
        auto fresh = std::make_shared<const Figures>(std::move(computed));
        lock.lock();
        figures_ = std::move(fresh);
        done_.notify_all();
    }
}

StabilityView::Figures StabilityView::compute(const HistoryView& view,
                                              const Unreadable& unreadable) {
    auto history = std::make_shared<analysis::ReportHistory>();
    for (std::size_t i = 0; i < view.size(); ++i) history->add(logged_report(view[i]));
    Figures f;
    analysis::StabilityDocument doc = analysis::stability_document(*history, {});
    if (unreadable) unreadable(doc);
    f.json = analysis::stability_json(doc);
    f.run = doc.run;
    f.adev.fill(std::nan(""));
    if (doc.run) {
        // doc.run counts from 1, runs() from 0.
        const analysis::Run& run = history->runs()[*doc.run - 1];
        const analysis::PhaseSeries series(history->phase_s(run), run.tau0_s());
        f.tau0_s = run.tau0_s();
        for (std::size_t i = 0; i < kAdevMultiples.size(); ++i) {
            const std::size_t m = kAdevMultiples[i];
            // A second difference at spacing m spans 2m + 1 phase values, so m = 10 needs 21; with
            // fewer the NaN filled in above stays.
            if (series.size() >= 2 * m + 1) f.adev[i] = series.adev(m).value;
        }
    }
    f.reports = history->reports();
    f.history = std::move(history);
    return f;
}

std::string StabilityView::with_computed_time(const std::string& json, double utc_s) {
    if (json.empty() || json[0] != '{') return json;
    const std::string member = "\"computed_utc\":\"" + rivo::utc_iso8601(utc_s) + "\"";
    // The member goes in right after the opening brace, with a comma only when others follow: {}
    // gets none.
    return "{" + member + (json.size() > 1 && json[1] != '}' ? "," : "") + json.substr(1);
}

analysis::StabilityDocument StabilityView::document_of_run(const Figures& figures,
                                                           std::size_t run) const {
    analysis::StabilityRequest request;
    request.run = run;
    // Worked out on the caller's thread from the figures' own history, so the run agrees with them
    // even after newer figures are in place.
    analysis::StabilityDocument doc = analysis::stability_document(*figures.history, request);
    if (unreadable_) unreadable_(doc);
    return doc;
}

}  // namespace rivo::web
