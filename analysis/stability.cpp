#include "analysis/stability.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

#include "analysis/deviations.hpp"
#include "analysis/time_interval_error.hpp"
#include "analysis/total_deviation.hpp"

namespace rivo::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DeviationValue with_interval(const Estimate& e, double dof) {
    DeviationValue v{e.value, e.terms, dof, kNaN, kNaN, kNaN, kNaN};
    if (e.terms > 0) {
        const Interval interval = confidence_68(e.value, dof);
        v.low = interval.low;
        v.high = interval.high;
        const Interval wide = confidence_95(e.value, dof);
        v.low95 = wide.low;
        v.high95 = wide.high;
    }
    return v;
}

std::vector<std::size_t> octave_multiples(std::size_t samples) {
    std::vector<std::size_t> multiples;
    for (std::size_t m = 1; samples >= kSpansOfTau * m + 1; m *= 2) multiples.push_back(m);
    return multiples;
}

// Runs job(i) for every i below count on up to `workers` threads, the highest i first: the
// longest tau's degrees of freedom cost the most, and a long one left to the end would keep
// one thread working alone. What a job throws (no memory for its figures) is thrown here once
// all have ended.
template <typename Job>
void for_each_row(std::size_t count, unsigned workers, const Job& job) {
    std::atomic<std::size_t> next{0};
    const std::size_t extra = std::min<std::size_t>(workers > 0 ? workers - 1 : 0, count);
    std::vector<std::exception_ptr> thrown(extra + 1);
    const auto work = [&](std::size_t t) {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) job(count - 1 - i);
        } catch (...) {
            thrown[t] = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < extra + 1 && t < count; ++t) helpers.emplace_back(work, t);
    work(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

}  // namespace

StabilityDocument stability_document(const ReportHistory& history,
                                     const StabilityRequest& request) {
    StabilityDocument doc;
    doc.runs = history.runs();
    doc.holdovers = history.holdovers();
    doc.lock = history.lock();
    doc.reports = history.reports();
    doc.incomplete_reports = history.incomplete_reports();
    doc.tau0_s = kNaN;
    std::vector<long long> sizes;
    for (const Run& run : doc.runs) sizes.push_back(run.reports);
    const std::optional<std::size_t> chosen = chosen_run(sizes, request, doc);
    if (!chosen) {
        if (doc.runs.empty()) doc.note = "no run: no stretch of complete, locked reports";
        return doc;
    }
    const std::size_t index = *chosen;
    const Run& run = doc.runs[index];
    doc.tau0_s = run.tau0_s();
    const std::span<const double> phase = history.phase_s(run);
    doc.deviations = deviation_rows(phase, run.tau0_s(), request.multiples, doc.multiples_too_long,
                                    request.workers);
    if (doc.deviations.empty()) {
        doc.note = "run " + std::to_string(index + 1) +
                   " is too short for any tau: " + std::to_string(phase.size()) + " reports";
    }
    return doc;
}

std::optional<std::size_t> chosen_run(const std::vector<long long>& sizes,
                                      const StabilityRequest& request, StabilityDocument& doc) {
    if (sizes.empty()) {
        if (request.run)
            doc.error = "there is no run " + std::to_string(*request.run) + ": no run at all";
        return {};
    }
    if (request.run) {
        if (*request.run < 1 || *request.run > sizes.size()) {
            doc.error = "there is no run " + std::to_string(*request.run) + ": the runs are 1 to " +
                        std::to_string(sizes.size());
            return {};
        }
        doc.run = *request.run;
        return *request.run - 1;
    }
    std::size_t index = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        if (sizes[i] > sizes[index]) index = i;
    }
    doc.run = index + 1;
    return index;
}

std::vector<DeviationRow> deviation_rows(std::span<const double> phase_s, double tau0_s,
                                         const std::vector<std::size_t>& requested,
                                         std::vector<std::size_t>& too_long, unsigned workers) {
    const PhaseSeries series(phase_s, tau0_s);
    const std::size_t n = series.size();
    std::vector<std::size_t> multiples;
    if (requested.empty()) {
        multiples = octave_multiples(n);
    } else {
        too_long.clear();
        for (const std::size_t m : requested) {
            if (m >= 1 && n >= 3 * m + 1) {
                multiples.push_back(m);
            } else {
                too_long.push_back(m);
            }
        }
    }
    std::vector<DeviationRow> rows(multiples.size());
    std::vector<std::optional<Noise>> identified(multiples.size());
    for_each_row(rows.size(), workers, [&](std::size_t i) {
        identified[i] = identify_noise(series.phase(), multiples[i]);
    });
    // In order, since a tau with too few points takes the one before's noise.
    std::optional<Noise> last_noise;
    for (std::size_t i = 0; i < multiples.size(); ++i) {
        DeviationRow& row = rows[i];
        row.m = multiples[i];
        row.tau_s = static_cast<double>(row.m) * tau0_s;
        row.noise_identified = identified[i].has_value();
        row.noise = identified[i] ? *identified[i] : last_noise.value_or(Noise::white_fm);
        last_noise = row.noise;
    }
    // Then each tau's figures, which need nothing of another's: its MTIE apart, which costs as
    // much as a quarter of the rest, so that the last tasks are short.
    for_each_row(2 * rows.size(), workers, [&](std::size_t task) {
        DeviationRow& row = rows[task / 2];
        if (task % 2 == 1) {
            row.mtie_s = maximum_time_interval_error(series.phase(), row.m);
            return;
        }
        const std::size_t m = row.m;
        const double allan_dof = equivalent_dof(Estimator::overlapping_allan, row.noise, n, m);
        const double modified_dof = equivalent_dof(Estimator::modified_allan, row.noise, n, m);
        const double hadamard_dof =
            equivalent_dof(Estimator::overlapping_hadamard, row.noise, n, m);
        const PhaseFigures figures = series.figures(m);
        row.adev = with_interval(figures.adev, allan_dof);
        row.mdev = with_interval(figures.mdev, modified_dof);
        // The time deviation is the modified one scaled by tau / sqrt(3): not summed again.
        row.tdev = row.mdev;
        const double scale = row.tau_s / std::sqrt(3.0);
        for (double* v :
             {&row.tdev.value, &row.tdev.low, &row.tdev.high, &row.tdev.low95, &row.tdev.high95})
            *v *= scale;
        row.hdev = with_interval(figures.hdev, hadamard_dof);
        row.totdev = with_interval(total_deviation(series.phase(), tau0_s, m, figures.adev),
                                   total_deviation_dof(row.noise, n, m, allan_dof));
        row.tie_rms_s = figures.tie_rms_s;
    });
    return rows;
}

}  // namespace rivo::analysis
