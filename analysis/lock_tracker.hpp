#pragma once

#include <vector>

#include "analysis/logged_report.hpp"

namespace rivo::analysis {

// After the first lock: a stretch of complete reports not locked; for a tracker that counts
// them, also one under way when the reports begin (the first of them in holdover).
struct Holdover {
    double start_utc_s = 0;
    double end_utc_s = 0;  // the first locked report after it; while open, the last report
    bool open = true;
    std::vector<int> states;             // lock codes passed through, in order, each change once
    double efc_entry = 0, efc_exit = 0;  // at its first and its last report
    double pps_after_ns = 0;             // at the first locked report after it
    double pps_max_after_ns = 0;         // largest |offset| within kAfterRelock_s of that report
    double after_window_s = 0;           // how much of that window the reports cover
    bool began_before = false;  // under way at the first report: it began before, when unknown
    double duration_s() const { return end_utc_s - start_utc_s; }
};

// What one complete report did to the lock.
struct LockStep {
    bool lost = false;            // a locked report before it, and it is not locked
    bool holdover_began = false;  // it opens a holdover (not locked, after the first lock)
    bool state_changed = false;   // not locked, in another state than the report before it
    bool relocked = false;        // locked, and it ends the open holdover
    int previous_code = 0;        // the lock code of the complete report before it
};

// Follows the lock report by report: losses of lock and holdover episodes, counted once for
// every reader of a series of reports (rivo-stats, the history's metrics, the event detector),
// so that they agree on every figure. Takes complete reports only.
class LockTracker {
  public:
    // A holdover the reports begin in is an episode only when asked for: a range of a log
    // read back is not the start of the receiver's story, a monitor's first reports are.
    explicit LockTracker(bool episodes_under_way = false)
        : episodes_under_way_(episodes_under_way) {}

    LockStep add(const LoggedReport& r);

    long long losses() const { return losses_; }
    long long holdovers() const { return holdovers_; }
    bool in_holdover() const { return in_holdover_; }
    // The holdover open now, or the last one to end; meaningful once one began.
    const Holdover& holdover() const { return holdover_; }
    bool locked() const { return have_previous_ && previous_code_ == kLockedCode; }

  private:
    Holdover holdover_;
    bool in_holdover_ = false;
    bool locked_once_ = false;
    bool episodes_under_way_;
    bool have_previous_ = false;
    int previous_code_ = 0;
    long long losses_ = 0, holdovers_ = 0;
};

}  // namespace rivo::analysis
