#pragma once

#include "analysis/counter_data.hpp"
#include "analysis/logged_report.hpp"
#include "analysis/report_history.hpp"
#include "programs/stats/phase_plot.hpp"

// What the phase plot draws, from a data log's reports or from a counter's readings.
namespace rivo::stats {

// Gathers the log's complete reports as they are read: the 1PPS offset of each, a piece
// ending where reports are more than 1.5 report periods apart.
class LogTraceBuilder {
  public:
    void add(const analysis::LoggedReport& report);
    PhaseTrace trace(const analysis::ReportHistory& history) &&;

  private:
    PhaseTrace trace_;
    double last_s_ = 0;
    bool any_ = false;
};

// The counter's runs, phase or frequency as it was read, holdover from the log when given.
PhaseTrace counter_trace(const analysis::CounterSeries& counter,
                         const analysis::ReportHistory* log);

}  // namespace rivo::stats
