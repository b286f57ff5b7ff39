// The stability document of a counter's data: the same tables as a log's, its runs those of
// the readings, and with the receiver's log its holdovers, lock summary and the deviations of
// the locked and the holdover stretches apart.
#include <cmath>
#include <limits>

#include "analysis/stability.hpp"

namespace rivo::analysis {

namespace {

// Turns a CounterSeries that has been fed to its end into one StabilityDocument. Runs and counts
// are copied first, then chosen_run picks a run by size and deviation_rows computes its table from
// that run's phase samples. With a log, longest_run also picks a locked and a holdover run, each
// getting a table of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The longest of the runs (by phase samples) that pass; none when none does.
template <typename Pass>
std::optional<std::size_t> longest_run(const CounterSeries& counter, Pass pass) {
    std::optional<std::size_t> best;
    const auto& runs = counter.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The strict comparison keeps the earliest run on a tie: sizes 50, 80, 80 give index 1.
        if (pass(runs[i]) && (!best || runs[i].samples > runs[*best].samples)) best = i;
    }
    return best;
}

}  // namespace

StabilityDocument counter_stability_document(const CounterSeries& counter, const ReportHistory* log,
                                             const StabilityRequest& request) {
    StabilityDocument doc;
    const bool phase = counter.quantity() == CounterQuantity::phase;
    doc.source = phase ? "phase" : "frequency";
    doc.measures = std::string("the 1PPS ") + (phase ? "phase" : "frequency") +
                   " against an outside reference, as the time-interval counter measured it";
    for (const CounterRun& run : counter.runs()) {
        doc.runs.push_back(Run{run.start_s, run.end_s, run.readings, kNaN, run.first_sample});
        // Stays parallel to doc.runs, or empty without a log. The stretches come from mark_with,
        // called before the first byte; passing the log here marks nothing.
        if (log) doc.run_stretches.push_back(run.stretch);
    }
    doc.missing_readings = counter.missing();
    doc.unreadable_rows = counter.unreadable();
    if (log) {
        doc.holdovers = log->holdovers();
        doc.lock = log->lock();
        doc.reports = log->reports();
        doc.incomplete_reports = log->incomplete_reports();
    }
    doc.tau0_s = counter.tau0_s();
    std::vector<long long> sizes;
    // Sizes are phase samples, so 10 frequency readings count as 11. They keep the order of
    // counter.runs(), which the chosen index is used on below.
    for (const CounterRun& run : counter.runs())
        sizes.push_back(static_cast<long long>(run.samples));
    const std::optional<std::size_t> index = chosen_run(sizes, request, doc);
    if (!index) {
        if (doc.runs.empty()) doc.note = "no run: no reading";
        return doc;
    }
    const CounterRun& run = counter.runs()[*index];
    doc.deviations = deviation_rows(counter.phase_s(run), counter.tau0_s(), request.multiples,
                                    doc.multiples_too_long, request.workers);
    if (doc.deviations.empty()) {
        // Runs are numbered from one in text and in doc.stretches, from zero in the vectors.
        doc.note = "run " + std::to_string(*index + 1) +
                   " is too short for any tau: " + std::to_string(run.readings) + " readings";
    }
    if (log) {
        for (const Stretch stretch : {Stretch::locked, Stretch::holdover}) {
            const auto best =
                longest_run(counter, [&](const CounterRun& r) { return r.stretch == stretch; });
            // A state without a run gets no entry, so find entries by their stretch, not by
            // position.
            if (!best) continue;
            // Kept apart and dropped, so that doc.multiples_too_long speaks for the chosen run
            // alone.
            std::vector<std::size_t> too_long;
            doc.stretches.push_back(
                {stretch, *best + 1,
                 deviation_rows(counter.phase_s(counter.runs()[*best]), counter.tau0_s(),
                                request.multiples, too_long, request.workers)});
        }
    }
    return doc;
}

}  // namespace rivo::analysis
