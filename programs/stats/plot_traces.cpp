/*
 * Converts log reports or counter readings into the PhaseTrace that the plot draws. The log side
 * is built up one report at a time and then moved out, while the counter side is made in one call
 * with one piece for each run. Both take their holdover shading from a report history, which the
 * counter side can do without.
 */
#include "programs/stats/plot_traces.hpp"

namespace rivo::stats {

namespace {

void shade_holdovers(PhaseTrace& trace, const analysis::ReportHistory& history) {
    for (const analysis::Holdover& h : history.holdovers())
        trace.holdovers.emplace_back(h.start_utc_s, h.end_utc_s);
}

}  // namespace

void LogTraceBuilder::add(const analysis::LoggedReport& r) {
    if (!r.complete) return;
    const double step_s = r.host_utc_s - last_s_;
    // Written as a negated range so that a step back, a repeated time or a NaN also starts a new
    // piece. Incomplete reports do not move last_s_, so the gap is measured between complete ones.
    if (!any_ ||
        !(step_s > 0 && step_s <= analysis::ReportHistory::kGapPeriods * r.update_interval_s / 2)) {
        trace_.pieces.emplace_back();
    }
    trace_.pieces.back().push_back({r.host_utc_s, r.pps_offset_ns * 1e-9});
    last_s_ = r.host_utc_s;
    any_ = true;
}

// Empties the builder, so add() must not follow: any_ would still claim an open piece.
PhaseTrace LogTraceBuilder::trace(const analysis::ReportHistory& history) && {
    shade_holdovers(trace_, history);
    trace_.title = "The receiver's own 1PPS offset (its loop's tracking error)";
    trace_.quantity = "1PPS offset";
    return std::move(trace_);
}

PhaseTrace counter_trace(const analysis::CounterSeries& counter,
                         const analysis::ReportHistory* log) {
    PhaseTrace trace;
    const bool frequency = counter.quantity() == analysis::CounterQuantity::frequency;
    trace.utc = counter.stamped();
    trace.in_seconds = !frequency;
    trace.quantity = frequency ? "fractional frequency" : "phase";
    trace.title = std::string("The counter's ") + (frequency ? "frequency" : "phase") +
                  " readings against the outside reference";
    const double tau0_s = counter.tau0_s();
    for (const analysis::CounterRun& run : counter.runs()) {
        const auto phase = counter.phase_s(run);
        auto& piece = trace.pieces.emplace_back();
        // Each reading's time: stamped runs spread their readings evenly between the first
        // stamp and the last (which the stamps are, to within the 1.5 tau0 a gap allows).
        const double readings = static_cast<double>(run.readings);
        // Unstamped readings count from the run's position: position 100, k = 5 and tau0 = 2 s
        // give 210 s. A stamped run from 1000 to 1010 s with 11 readings puts k = 3 at 1003 s; a
        // single reading is handled first, as it would divide by zero.
        const auto time_of = [&](std::size_t k) {
            if (!trace.utc)
                return (static_cast<double>(run.position) + static_cast<double>(k)) * tau0_s;
            if (run.readings < 2) return run.start_s;
            return run.start_s +
                   (run.end_s - run.start_s) * static_cast<double>(k) / (readings - 1);
        };
        if (frequency) {
            // Frequency is the phase step over tau0, so n phases give n - 1 points. Testing k + 1
            // avoids the unsigned wrap that size() - 1 would have on an empty run.
            for (std::size_t k = 0; k + 1 < phase.size(); ++k)
                piece.push_back({time_of(k), (phase[k + 1] - phase[k]) / tau0_s});
        } else {
            for (std::size_t k = 0; k < phase.size(); ++k) piece.push_back({time_of(k), phase[k]});
        }
    }
    if (log) shade_holdovers(trace, *log);
    return trace;
}

}  // namespace rivo::stats
