#include "web/stability_view.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "analysis/deviations.hpp"

namespace rivo::web {

StabilityView::StabilityView(const HistoryStore& store, std::function<double()> now_s,
                             Unreadable unreadable)
    : store_(store), now_s_(std::move(now_s)), unreadable_(std::move(unreadable)) {
    thread_ = std::thread([this] { run(); });
}

StabilityView::~StabilityView() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::shared_ptr<const StabilityView::Figures> StabilityView::figures(double wait_s) {
    std::unique_lock lock(mutex_);
    const bool past_now = store_.past_done();
    if (now_s_() - computed_at_s_ >= kRefresh_s || (past_now && !computed_with_past_)) {
        wanted_ = true;
        wake_.notify_one();
    }
    if (!figures_ && wait_s > 0) {
        done_.wait_for(lock, std::chrono::duration<double>(wait_s),
                       [this] { return figures_ != nullptr || stop_; });
    }
    return figures_;
}

void StabilityView::run() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_) return;
        wanted_ = false;
        const bool past = store_.past_done();
        computed_at_s_ = now_s_();
        computed_with_past_ = past;
        lock.unlock();
        auto fresh = std::make_shared<const Figures>(compute(store_.view(), unreadable_));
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
    f.adev.fill(std::nan(""));
    if (doc.run) {
        const analysis::Run& run = history->runs()[*doc.run - 1];
        const analysis::PhaseSeries series(history->phase_s(run), run.tau0_s());
        f.tau0_s = run.tau0_s();
        for (std::size_t i = 0; i < kAdevMultiples.size(); ++i) {
            const std::size_t m = kAdevMultiples[i];
            if (series.size() >= 2 * m + 1) f.adev[i] = series.adev(m).value;
        }
    }
    f.reports = history->reports();
    f.history = std::move(history);
    return f;
}

analysis::StabilityDocument StabilityView::document_of_run(const Figures& figures,
                                                           std::size_t run) const {
    analysis::StabilityRequest request;
    request.run = run;
    analysis::StabilityDocument doc = analysis::stability_document(*figures.history, request);
    if (unreadable_) unreadable_(doc);
    return doc;
}

}  // namespace rivo::web
