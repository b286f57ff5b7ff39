#include "analysis/report_history.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rivo::analysis {

double LockSummary::total_s() const {
    double total = 0;
    for (const double s : seconds_by_state) total += s;
    return total;
}

double LockSummary::locked_fraction() const {
    const double total = total_s();
    return total > 0 ? seconds_by_state[kLockedCode] / total
                     : std::numeric_limits<double>::quiet_NaN();
}

std::span<const double> ReportHistory::phase_s(const Run& run) const {
    return std::span<const double>(phase_s_).subspan(run.first_sample,
                                                     static_cast<std::size_t>(run.reports));
}

void ReportHistory::add(const LoggedReport& r) {
    ++reports_;
    if (!r.complete) {
        ++incomplete_;
        return;
    }
    const LockStep step = tracker_.add(r);
    extend_runs(r);
    follow_holdovers(r, step);
    follow_lock(r);
    previous_ = r;
    have_previous_ = true;
}

namespace {
bool follows(const LoggedReport& previous, const LoggedReport& r) {
    const double step_s = r.host_utc_s - previous.host_utc_s;
    return step_s > 0 && step_s <= ReportHistory::kGapPeriods * r.update_interval_s / 2;
}
}  // namespace

void ReportHistory::extend_runs(const LoggedReport& r) {
    if (r.lock_code != kLockedCode) {
        in_run_ = false;
        return;
    }
    if (in_run_ && previous_.update_interval_s == r.update_interval_s && follows(previous_, r)) {
        Run& run = runs_.back();
        run.end_utc_s = r.host_utc_s;
        ++run.reports;
    } else {
        runs_.push_back(Run{r.host_utc_s, r.host_utc_s, 1, r.update_interval_s, phase_s_.size()});
        in_run_ = true;
    }
    phase_s_.push_back(r.pps_offset_ns * 1e-9);
}

void ReportHistory::follow_holdovers(const LoggedReport& r, const LockStep& step) {
    // The half hour after each relock: the largest offset seen in it. A report from before the
    // relock (the host clock stepped back) is not in it.
    std::erase_if(watching_, [&](std::size_t i) {
        Holdover& h = holdovers_[i];
        const double since_s = r.host_utc_s - h.end_utc_s;
        if (since_s > kAfterRelock_s) return true;  // the window is over
        if (since_s >= 0) {
            h.pps_max_after_ns = std::max(h.pps_max_after_ns, std::fabs(r.pps_offset_ns));
            h.after_window_s = std::max(h.after_window_s, since_s);
        }
        return false;
    });
    if (step.holdover_began) holdovers_.push_back(tracker_.holdover());
    if (tracker_.in_holdover() || step.relocked) holdovers_.back() = tracker_.holdover();
    if (step.relocked) watching_.push_back(holdovers_.size() - 1);
}

void ReportHistory::follow_lock(const LoggedReport& r) {
    const double period_s = r.update_interval_s / 2;
    lock_.seconds_by_state[static_cast<std::size_t>(r.lock_code)] += period_s;
    const bool locked = r.lock_code == kLockedCode;
    lock_.losses = tracker_.losses();
    if (!locked) {
        in_lock_ = false;
        return;
    }
    if (!in_lock_ || !have_previous_ || !follows(previous_, r)) {
        in_lock_ = true;
        lock_start_s_ = r.host_utc_s;
    }
    lock_.longest_lock_s = std::max(lock_.longest_lock_s, r.host_utc_s - lock_start_s_ + period_s);
}

}  // namespace rivo::analysis
