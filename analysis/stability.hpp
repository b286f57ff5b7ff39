#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/confidence.hpp"
#include "analysis/counter_data.hpp"
#include "analysis/log_reader.hpp"
#include "analysis/report_history.hpp"

// The one document rivo-stats prints and the HTTP view serves: runs, the deviation table of one
// run, holdover episodes and the lock summary, from a ReportHistory.
namespace rivo::analysis {

// What every output showing a deviation says it measures.
inline constexpr const char* kWhatIsMeasured =
    "the receiver's own 1PPS offset, that is its loop's tracking error, not an outside "
    "measurement of the oscillator";

struct StabilityRequest {
    std::optional<std::size_t> run;      // counting from 1; by default the longest run
    std::vector<std::size_t> multiples;  // of tau0; by default 1, 2, 4, 8, ... (see below)
    // Threads the rows of a table are computed on, each tau on one (1: the caller's alone).
    // Every figure is the same whatever the number.
    unsigned workers = 1;
};

// By default tau doubles while the run still spans four of it (n >= 4m + 1 samples), so that
// the Hadamard deviation, the one with the longest terms, keeps at least m + 1 of them. A
// multiple asked for is computed when every deviation has at least one term (n >= 3m + 1).
inline constexpr std::size_t kSpansOfTau = 4;

struct DeviationValue {
    double value = 0;  // NaN without terms
    long long terms = 0;
    double dof = 0;            // equivalent degrees of freedom
    double low = 0, high = 0;      // the 68 % interval
    double low95 = 0, high95 = 0;  // the 95 % interval
};

struct DeviationRow {
    std::size_t m = 0;
    double tau_s = 0;
    DeviationValue adev, mdev, tdev, hdev;  // fractional frequency; tdev in seconds
    DeviationValue totdev;                  // the total deviation, fractional frequency
    double mtie_s = 0, tie_rms_s = 0;       // over tau; NaN where the run is too short
    Noise noise = Noise::white_fm;
    bool noise_identified = false;  // false: taken from the tau before, or white FM assumed
};

// With a counter's data and the receiver's log: the deviations of the longest run in one of
// the receiver's stretches.
struct StretchDeviations {
    Stretch stretch = Stretch::unknown;
    std::size_t run = 0;  // counting from 1
    std::vector<DeviationRow> deviations;
};

struct StabilityDocument {
    // What the phase is: the log's 1PPS offsets (source "log"), or a counter's readings
    // ("phase", "frequency"), whose runs have no update interval (NaN) and are of readings.
    std::string source = "log";
    std::string measures = kWhatIsMeasured;
    std::vector<Run> runs;
    std::vector<Stretch> run_stretches;  // a counter's runs with a log: the receiver's stretch
    std::vector<StretchDeviations> stretches;
    long long missing_readings = 0;  // a counter's: blank, nan or unreadable lines
    std::optional<std::size_t> run;  // the one the table is of, counting from 1
    double tau0_s = 0;               // of that run; NaN without one
    std::vector<DeviationRow> deviations;
    std::vector<std::size_t> multiples_too_long;  // asked for, beyond the run
    std::string note;                             // why there is no table, when there is none
    std::string error;                            // a run asked for that is not there
    std::vector<Holdover> holdovers;
    LockSummary lock;
    long long reports = 0, incomplete_reports = 0;
    long long unreadable_rows = 0;
    std::optional<UnreadableRow> first_unreadable;
};

StabilityDocument stability_document(const ReportHistory& history, const StabilityRequest& request);

// The same for a counter's data, with the receiver's log beside it when one is given: its
// holdovers and lock summary, and the deviations of the locked and the holdover stretches.
StabilityDocument counter_stability_document(const CounterSeries& counter, const ReportHistory* log,
                                             const StabilityRequest& request);

// The run a request names (counting from 1), or else the one whose size is largest, as an
// index; none, with doc.error and doc.note said, when there is no such run.
std::optional<std::size_t> chosen_run(const std::vector<long long>& sizes,
                                      const StabilityRequest& request, StabilityDocument& doc);

// The inside of a deviation table: the rows of one run's phase at the multiples asked for
// (none: 1, 2, 4, ... while the run spans four tau); those too long for it are listed apart.
std::vector<DeviationRow> deviation_rows(std::span<const double> phase_s, double tau0_s,
                                         const std::vector<std::size_t>& requested,
                                         std::vector<std::size_t>& too_long, unsigned workers = 1);

// The document as JSON, times in ISO 8601 UTC with milliseconds as the data log writes them.
std::string stability_json(const StabilityDocument& document);
// The same from the reports at once (what the HTTP view serves as /stability.json).
std::string stability_json(const ReportHistory& history, const StabilityRequest& request = {});

}  // namespace rivo::analysis
