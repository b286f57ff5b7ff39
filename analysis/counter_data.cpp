#include "analysis/counter_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utc_time.hpp"

namespace rivo::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGapPeriods = 1.5;  // as the log's reports: more than this apart is a gap

bool separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && separator(text.front())) text.remove_prefix(1);
    while (!text.empty() && (separator(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::optional<double> plain_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return {};
    return value;
}

bool is_nan_word(std::string_view text) {
    return text.size() == 3 && (text[0] == 'n' || text[0] == 'N') &&
           (text[1] == 'a' || text[1] == 'A') && (text[2] == 'n' || text[2] == 'N');
}

// A time stamp: ISO 8601 (a date, a time of day after T or a space, a zone) or seconds since
// 1970 UTC as a plain number.
std::optional<double> stamp_of(std::string_view text) {
    if (const auto seconds = plain_number(text); seconds && std::isfinite(*seconds)) return seconds;
    return parse_utc_time(text);
}

}  // namespace

const char* stretch_name(Stretch stretch) {
    switch (stretch) {
        case Stretch::locked:
            return "locked";
        case Stretch::holdover:
            return "holdover";
        case Stretch::unknown:
            break;
    }
    return "";
}

CounterSeries::CounterSeries(CounterQuantity quantity, double tau0_s, double unit_s)
    : quantity_(quantity), tau0_s_(tau0_s), unit_s_(unit_s) {}

std::span<const double> CounterSeries::phase_s(const CounterRun& run) const {
    return std::span<const double>(phase_s_).subspan(run.first_sample, run.samples);
}

void CounterSeries::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!pending_too_long_) {
            if (pending_.size() + piece.size() > kLongestLine) {
                pending_too_long_ = true;
                pending_.clear();
            } else {
                pending_.append(piece);
            }
        }
        if (end == std::string_view::npos) return;
        finish_line();
        bytes.remove_prefix(end + 1);
    }
}

void CounterSeries::end() {
    if (!pending_.empty() || pending_too_long_) finish_line();
}

void CounterSeries::finish_line() {
    ++line_;
    if (pending_too_long_) {
        bad_line();
    } else {
        take_line(pending_);
    }
    pending_.clear();
    pending_too_long_ = false;
}

void CounterSeries::take_line(std::string_view line) {
    line = trimmed(line);
    if (!line.empty() && line.front() == '#') return;
    if (line.empty()) {
        ++missing_;
        gap();
        return;
    }
    // The reading is the last field; what stands before it is the time stamp.
    std::size_t split = line.size();
    while (split > 0 && !separator(line[split - 1])) --split;
    const std::string_view reading = line.substr(split);
    const std::string_view before = trimmed(line.substr(0, split));
    std::optional<double> stamp_s;
    if (!before.empty()) {
        stamp_s = stamp_of(before);
        if (!stamp_s) return bad_line();
    }
    if (!has_stamps_) {
        has_stamps_ = stamp_s.has_value();
        stamped_ = *has_stamps_;
    }
    if (*has_stamps_ != stamp_s.has_value()) return bad_line();  // stamped, or not, throughout
    if (is_nan_word(reading)) {
        ++missing_;
        gap();
        return;
    }
    const std::optional<double> value = plain_number(reading);
    if (!value || !std::isfinite(*value)) return bad_line();
    take_reading(stamp_s, *value);
}

void CounterSeries::bad_line() {
    ++unreadable_;
    ++missing_;
    if (!first_unreadable_) first_unreadable_ = line_;
    gap();
}

void CounterSeries::gap() {
    in_run_ = false;
}

void CounterSeries::mark_with(const ReportHistory& log) {
    // Locked from a run's first report to its last, in holdover from an episode's first
    // report to the relock; between a run's last report and the next one nothing is known.
    for (const Run& run : log.runs())
        marked_.push_back({run.start_utc_s, run.end_utc_s, Stretch::locked});
    for (const Holdover& h : log.holdovers())
        marked_.push_back({h.start_utc_s, h.end_utc_s, Stretch::holdover});
    std::sort(marked_.begin(), marked_.end(),
              [](const Marked& a, const Marked& b) { return a.start_s < b.start_s; });
}

Stretch CounterSeries::stretch_at(std::optional<double> stamp_s) const {
    if (marked_.empty() || !stamp_s) return Stretch::unknown;
    const double t = *stamp_s;
    auto after = std::upper_bound(marked_.begin(), marked_.end(), t,
                                  [](double time, const Marked& m) { return time < m.start_s; });
    // The stretches do not overlap (the log's host clock stepping back aside): the one that
    // starts last at or before t is the only candidate.
    if (after == marked_.begin()) return Stretch::unknown;
    --after;
    const bool inside = after->stretch == Stretch::locked ? t <= after->end_s : t < after->end_s;
    return inside ? after->stretch : Stretch::unknown;
}

void CounterSeries::take_reading(std::optional<double> stamp_s, double value) {
    if (stamp_s && ((from_s_ && *stamp_s < *from_s_) || (to_s_ && *stamp_s > *to_s_))) {
        gap();
        return;
    }
    ++readings_;
    if (stamp_s && last_stamp_s_) {
        const double step_s = *stamp_s - *last_stamp_s_;
        if (!(step_s > 0 && step_s <= kGapPeriods * tau0_s_)) gap();
    }
    last_stamp_s_ = stamp_s;
    const Stretch stretch = stretch_at(stamp_s);
    if (in_run_ && runs_.back().stretch != stretch) gap();
    const double start_s = stamp_s.value_or(kNaN);
    if (!in_run_) {
        runs_.push_back(
            CounterRun{start_s, start_s, 0, phase_s_.size(), 0, stretch, readings_ - 1 + missing_});
        // Frequency readings are averages over tau0 between phase samples: the run's phase
        // starts at zero before its first reading.
        if (quantity_ == CounterQuantity::frequency) {
            phase_s_.push_back(0);
            runs_.back().samples = 1;
        }
        in_run_ = true;
    }
    CounterRun& run = runs_.back();
    run.end_s = start_s;
    ++run.readings;
    ++run.samples;
    if (quantity_ == CounterQuantity::phase) {
        phase_s_.push_back(value * unit_s_);
    } else {
        phase_s_.push_back(phase_s_.back() + value * tau0_s_);
    }
}

}  // namespace rivo::analysis
