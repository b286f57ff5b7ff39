/*
 * Writes figures drawn from the held history in the Prometheus text format. history_metrics_text
 * puts the document together: gauges are computed from the view on each call, while the two
 * counters are handed in, so they do not fall as old reports leave the history. Incomplete reports
 * take no part in the holdover and the locked ratio, but they do count in the number of reports
 * held.
 */
#include "web/history_metrics.hpp"

#include <cmath>

#include "base/number_text.hpp"

namespace rivo::web {

namespace {

bool locked(const HistoryRecord& r) {
    return r.lock_code == analysis::kLockedCode;
}

void family(std::string& text, const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + ' ' + help + '\n';
    text += std::string("# TYPE ") + name + ' ' + type + '\n';
}

std::string sample_value(double value) {
    // The format spells it "NaN"; locked_fraction returns it when there is no time to divide by.
    if (std::isnan(value)) return "NaN";
    return number_text(value);
}

}  // namespace

double holdover_in_progress_s(const HistoryView& view) {
    // Leaves i just past the newest complete report, or at 0 if there is none.
    std::size_t i = view.size();
    while (i > 0 && !view[i - 1].complete) --i;
    if (i == 0 || locked(view[i - 1])) return 0;
    const double newest = view[i - 1].utc_s;
    double start = newest;
    // Walks back, moving start to ever earlier unlocked reports until a locked one ends the
    // search. Locked at 100, then unlocked at 110, 120 and 130, gives 130 - 110 = 20 s: the time
    // is measured from the first unlocked report, so a lone one gives 0.
    for (; i > 0; --i) {
        const HistoryRecord& r = view[i - 1];
        if (!r.complete) continue;
        if (locked(r)) return newest - start;
        start = r.utc_s;
    }
    return 0;  // never locked in what is held: powering up, not holding over
}

double locked_fraction(const HistoryView& view) {
    double locked_s = 0, total_s = 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
        const HistoryRecord& r = view[i];
        if (!r.complete) continue;
        // Weighs a report by its own interval and not by the gap to the next, so time without
        // reports counts for neither side. The halving cancels in the ratio: intervals 2 and 2
        // locked and 4 unlocked give 2 / 4 = 0.5.
        const double period_s = r.update_interval_s / 2;
        total_s += period_s;
        if (locked(r)) locked_s += period_s;
    }
    return total_s > 0 ? locked_s / total_s : std::nan("");
}

std::string history_metrics_text(const HistoryView& view, long long lock_losses,
                                 long long holdovers, const StabilityView::Figures* figures) {
    std::string m;
    family(m, "rivo_holdover_seconds", "gauge",
           "Length of the holdover in progress, seconds; 0 when locked.");
    m += "rivo_holdover_seconds " + sample_value(holdover_in_progress_s(view)) + '\n';
    family(m, "rivo_holdover_episodes_total", "counter",
           "Holdover episodes begun (a complete report not locked after a locked one) since the "
           "monitor started.");
    m += "rivo_holdover_episodes_total " + std::to_string(holdovers) + '\n';
    family(m, "rivo_lock_losses_total", "counter",
           "Losses of lock (a locked report followed by a complete one not locked) since the "
           "monitor started.");
    m += "rivo_lock_losses_total " + std::to_string(lock_losses) + '\n';
    family(m, "rivo_history_locked_ratio", "gauge",
           "Fraction of the held history's time the receiver was locked.");
    m += "rivo_history_locked_ratio " + sample_value(locked_fraction(view)) + '\n';
    family(m, "rivo_history_reports", "gauge", "Status reports held in the history.");
    m += "rivo_history_reports " + std::to_string(view.size()) + '\n';
    if (figures && figures->tau0_s > 0) {
        // Gathered first so that the HELP and TYPE lines are left out when no deviation is finite.
        std::string samples;
        for (std::size_t i = 0; i < StabilityView::kAdevMultiples.size(); ++i) {
            if (!std::isfinite(figures->adev[i])) continue;
            // adev and kAdevMultiples share an index: with tau0 at 2 s, the multiple 10 is
            // labelled tau="20".
            const double tau_s =
                figures->tau0_s * static_cast<double>(StabilityView::kAdevMultiples[i]);
            samples += "rivo_allan_deviation{tau=\"" + number_text(tau_s) + "\"} " +
                       sample_value(figures->adev[i]) + '\n';
        }
        if (!samples.empty()) {
            family(m, "rivo_allan_deviation", "gauge",
                   "Overlapping Allan deviation over the longest run held, at tau seconds, of "
                   "the receiver's own 1PPS offset: its loop's tracking error, not an outside "
                   "measurement.");
            m += samples;
        }
    }
    return m;
}

}  // namespace rivo::web
