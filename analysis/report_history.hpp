#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analysis/lock_tracker.hpp"
#include "analysis/logged_report.hpp"
#include "analysis/sample_series.hpp"

// What a series of reports tells, gathered report by report in one pass: the runs stability is
// computed within, the holdover episodes, and the time in each lock state. Only complete
// reports count; one whose buffer held no whole status screen is counted and otherwise left out.
namespace rivo::analysis {

// A stretch of complete, locked reports at one update interval, each within 1.5 report
// periods (half the update interval each) of the one before.
struct Run {
    double start_utc_s = 0, end_utc_s = 0;
    long long reports = 0;
    double update_interval_s = 0;
    std::size_t first_sample = 0;  // where its phase starts in ReportHistory::phase_s()
    double tau0_s() const { return update_interval_s / 2; }
};

struct LockSummary {
    std::array<double, kHighestLockCode + 1> seconds_by_state{};  // a report period per report
    long long losses = 0;  // a locked report followed by a complete one not locked
    double longest_lock_s =
        0;  // consecutive locked reports without a gap, first to last + a period
    double total_s() const;
    double locked_fraction() const;  // NaN without reports
};

class ReportHistory {
  public:
    static constexpr double kAfterRelock_s = 30 * 60;
    static constexpr double kGapPeriods = 1.5;  // more than this many report periods: a gap

    void add(const LoggedReport& report);

    const std::vector<Run>& runs() const { return runs_; }
    std::span<const double> phase_s(const Run& run) const;
    const std::vector<Holdover>& holdovers() const { return holdovers_; }
    const LockSummary& lock() const { return lock_; }
    long long reports() const { return reports_; }
    long long incomplete_reports() const { return incomplete_; }

  private:
    void extend_runs(const LoggedReport& r);
    void follow_holdovers(const LoggedReport& r, const LockStep& step);
    void follow_lock(const LoggedReport& r);

    std::vector<Run> runs_;
    SampleSeries phase_s_;  // every run's phase, one run after another
    bool in_run_ = false;
    std::vector<Holdover> holdovers_;
    std::vector<std::size_t> watching_;  // holdovers whose half hour after relock is still on
    LockTracker tracker_{true};          // a log read back may begin in holdover
    LockSummary lock_;
    bool have_previous_ = false;
    LoggedReport previous_;
    bool in_lock_ = false;
    double lock_start_s_ = 0;
    long long reports_ = 0, incomplete_ = 0;
};

}  // namespace rivo::analysis
