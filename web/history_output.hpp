#pragma once

#include <atomic>
#include <functional>

#include "analysis/lock_tracker.hpp"
#include "analysis/log_reader.hpp"
#include "context/report.hpp"
#include "web/history_store.hpp"

namespace rivo::web {

// After each drawn report: its record in the history store, read through the data log's own
// row and reader, so that a report held since start and the same report read back from the log
// are one and the same; and the counts since start of lock losses and holdover episodes.
class HistoryOutput : public ReportOutput {
  public:
    // steady_now: the steady clock each report's host time is checked against (none: the host
    // time is taken as it is).
    explicit HistoryOutput(HistoryStore& store, std::function<double()> steady_now = {});
    void publish(const StatusReport& report, const Screen& picture) override;

    long long lock_losses() const { return lock_losses_.load(std::memory_order_relaxed); }
    long long holdovers() const { return holdovers_.load(std::memory_order_relaxed); }

  private:
    HistoryStore& store_;
    std::function<double()> steady_now_;
    analysis::LogReader reader_;
    analysis::LoggedReport read_;
    bool have_read_ = false;
    analysis::LockTracker lock_;  // of the complete reports since start
    std::atomic<long long> lock_losses_{0}, holdovers_{0};
};

}  // namespace rivo::web
