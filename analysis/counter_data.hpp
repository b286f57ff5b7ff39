#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_history.hpp"

// A time-interval counter's readings of the 1PPS against an outside reference, read back: one
// reading a line, or a time stamp and then the reading (separated by spaces, tabs, commas or
// semicolons). A blank line, "nan" or a line that cannot be read is a missing reading; so is
// a time stamp more than 1.5 tau0 after the one before. Lines starting with '#' are comments.
// Readings are phase (a time, in the unit given) or fractional frequency, taken every tau0.
// Nothing here opens a file: the caller hands over the bytes.
namespace rivo::analysis {

enum class CounterQuantity { phase, frequency };

// What the readings were taken as, and where the receiver's log puts them.
enum class Stretch { unknown, locked, holdover };
const char* stretch_name(Stretch stretch);  // "", "locked", "holdover"

// A stretch of consecutive readings without a missing one (and, with a log, in one stretch
// of the receiver's): its phase samples, in seconds.
struct CounterRun {
    double start_s = 0, end_s = 0;  // time stamps of its first and last reading; NaN without
    long long readings = 0;
    std::size_t first_sample = 0;  // where its phase starts in CounterSeries::phase_s()
    std::size_t samples = 0;       // phase samples (readings + 1 for frequency)
    Stretch stretch = Stretch::unknown;
    long long position = 0;  // readings and missing ones before its first
};

class CounterSeries {
  public:
    static constexpr std::size_t kLongestLine = 4096;

    // unit_s: seconds per unit of a phase reading (1, 1e-9, 1e-12); 1 for frequency.
    CounterSeries(CounterQuantity quantity, double tau0_s, double unit_s);

    // Marks each reading by the receiver's state at its time stamp, splitting runs where it
    // changes. Set before the first byte; readings without stamps stay unknown.
    void mark_with(const ReportHistory& log);
    // Leaves out stamped readings before from_s or after to_s (inclusive bounds).
    void keep_between(std::optional<double> from_s, std::optional<double> to_s) {
        from_s_ = from_s;
        to_s_ = to_s;
    }

    void feed(std::string_view bytes);
    void end();  // what followed the last line end is the last line

    CounterQuantity quantity() const { return quantity_; }
    double tau0_s() const { return tau0_s_; }
    const std::vector<CounterRun>& runs() const { return runs_; }
    std::span<const double> phase_s(const CounterRun& run) const;
    long long readings() const { return readings_; }
    long long missing() const { return missing_; }        // blank, nan or unreadable lines
    long long unreadable() const { return unreadable_; }  // of those, lines not understood
    std::optional<long long> first_unreadable_line() const { return first_unreadable_; }
    bool stamped() const { return stamped_; }  // the readings carry time stamps

  private:
    void finish_line();
    void take_line(std::string_view line);
    void take_reading(std::optional<double> stamp_s, double value);
    void gap();
    void bad_line();
    Stretch stretch_at(std::optional<double> stamp_s) const;

    CounterQuantity quantity_;
    double tau0_s_, unit_s_;
    struct Marked {
        double start_s, end_s;
        Stretch stretch;
    };
    std::vector<Marked> marked_;  // the log's locked runs and holdovers, by start
    std::optional<double> from_s_, to_s_;
    std::string pending_;
    bool pending_too_long_ = false;
    long long line_ = 0;
    std::vector<CounterRun> runs_;
    SampleSeries phase_s_;
    bool in_run_ = false;
    std::optional<double> last_stamp_s_;
    std::optional<bool> has_stamps_;  // decided by the first reading
    bool stamped_ = false;
    long long readings_ = 0, missing_ = 0, unreadable_ = 0;
    std::optional<long long> first_unreadable_;
};

}  // namespace rivo::analysis
