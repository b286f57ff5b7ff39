/*
 * Turns complete reports, taken in order, into lock events: each add() compares the new lock code
 * with the one before, returns what changed, and keeps the totals and the current holdover. A
 * locked report closes an open holdover. Any other opens or extends one, unless no lock has been
 * seen yet and none was under way at the first report.
 */
#include "analysis/lock_tracker.hpp"

#include <algorithm>
#include <cmath>

namespace rivo::analysis {

LockStep LockTracker::add(const LoggedReport& r) {
    LockStep step;
    const bool locked = r.lock_code == kLockedCode;
    step.previous_code = previous_code_;
    // Recovering at the first report may be the start-up's own acquisition; holding over is not.
    constexpr int kHoldCode = 2;
    const bool under_way = episodes_under_way_ && !have_previous_ && r.lock_code == kHoldCode;
    if (have_previous_) {
        const bool was_locked = previous_code_ == kLockedCode;
        step.lost = was_locked && !locked;
        step.state_changed = !was_locked && !locked && previous_code_ != r.lock_code;
    }
    if (step.lost) ++losses_;
    have_previous_ = true;
    previous_code_ = r.lock_code;

    if (locked) {
        if (in_holdover_) {
            in_holdover_ = false;
            step.relocked = true;
            holdover_.open = false;
            holdover_.end_utc_s = r.host_utc_s;
            holdover_.pps_after_ns = r.pps_offset_ns;
            holdover_.pps_max_after_ns = std::fabs(r.pps_offset_ns);
            holdover_.after_window_s = 0;
        }
        locked_once_ = true;
        return step;
    }
    if (!locked_once_ && !under_way && !in_holdover_) return step;
    if (!in_holdover_) {
        in_holdover_ = true;
        step.holdover_began = true;
        // Every loss opens a holdover, but one already under way at the first report has no loss,
        // so holdovers can exceed losses by one.
        ++holdovers_;
        holdover_ = Holdover{r.host_utc_s, r.host_utc_s, true, {}, r.efc, r.efc};
        holdover_.began_before = under_way;
    }
    if (holdover_.states.empty() || holdover_.states.back() != r.lock_code)
        holdover_.states.push_back(r.lock_code);
    // A host clock stepping back does not shorten it: after 100 and 105, a report at 103 leaves
    // 105.
    holdover_.end_utc_s = std::max(holdover_.end_utc_s, r.host_utc_s);
    holdover_.efc_exit = r.efc;
    return step;
}

}  // namespace rivo::analysis
