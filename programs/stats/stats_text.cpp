/*
 * Renders a StabilityDocument as text in memory: tables to read, in a narrow or a wide form, and
 * CSV tables found by name. stability_tables picks a Layout, whose function pointers and widths
 * hold what the two forms differ in, and hands it down to the table writers, which append to one
 * string in the order they are called. The CSV writers each return a whole table with its header
 * line and are reached through the list in csv_tables. Both sides format figures with number, so
 * one that is not finite becomes "-" instead of nan or inf. The document is only read.
 */
#include "programs/stats/stats_text.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "base/utc_time.hpp"

namespace rivo::stats {

namespace {

using rivo::utc_iso8601;

// The attribute has the compiler check the arguments against the format string. It needs this
// separate declaration because GCC does not accept it on a function's definition.
void print(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends the formatted text whole, however long (a --wide line of many multiples is long).
void print(std::string& out, const char* format, ...) {
    // The text is formatted twice, once to measure and once to write, and the first pass uses up
    // args; the copy must therefore be made before it.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length means the formatting failed; then, as for an empty text, out stays as it
    // was.
    if (length > 0) {
        const std::size_t at = out.size();
        // vsnprintf also writes a terminating zero, so one character more is made and cut off
        // again below. The resize may move the buffer, so no argument may point into out itself.
        out.resize(at + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, again);
        out.resize(at + static_cast<std::size_t>(length));
    }
    va_end(again);
}

// The format must take exactly one double and may carry its unit, as "%.3g s" does. Results beyond
// 39 characters would be cut; the %g forms used here stay far below that.
std::string number(double value, const char* format = "%.4g") {
    if (!std::isfinite(value)) return "-";
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "1 h 02 min 05 s", "4 min 10 s", "12 s"
std::string duration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "-";
    // Rounded before it is split into units, so that 59.6 gives "1 min 00 s" and not "60 s".
    const double whole = std::floor(seconds + 0.5);
    // Keeps the cast below within long long; such a length is shown as a plain number of seconds.
    if (whole > 1e12) return number(seconds, "%.3g s");
    const auto s = static_cast<long long>(whole);
    char text[64];
    // From a day on the seconds are dropped, not rounded into the minutes: 90061 s gives "1 d 01 h
    // 01 min".
    if (s >= 86400) {
        std::snprintf(text, sizeof text, "%lld d %02lld h %02lld min", s / 86400, s / 3600 % 24,
                      s / 60 % 60);
    } else if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", s / 3600, s / 60 % 60,
                      s % 60);
    } else if (s >= 60) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld s", s);
    }
    return text;
}

// narrow_holdover_rows breaks long lists at this " > ", so the separator must be the same in both.
std::string states(const analysis::Holdover& h) {
    std::string text;
    for (const int code : h.states) {
        if (!text.empty()) text += " > ";
        text += analysis::lock_word(code);
    }
    return text;
}

// Ends a table's line without the padding of an empty last column.
void end_line(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
}

// Only the exact source "log" counts as data logs; any other value is treated as a counter's data.
bool counter_data(const analysis::StabilityDocument& doc) {
    return doc.source != "log";
}

// The wide form's time, as Layout::time; short_time is its narrow counterpart.
std::string time_or_dash(double utc_s) {
    return std::isfinite(utc_s) ? utc_iso8601(utc_s) : "-";
}

// Both forms end the deviations of a run with its time interval errors, a short table as it is.
void tie_table(std::string& out, const std::vector<analysis::DeviationRow>& rows) {
    out += "  Time interval error over tau\n";
    // The widths here are repeated in the row format below; change them together or the heads no
    // longer stand over their columns.
    print(out, "  %10s %7s  %12s  %12s\n", "tau_s", "m", "MTIE_s", "TIE_rms_s");
    for (const analysis::DeviationRow& row : rows) {
        print(out, "  %10s %7zu  %12s  %12s\n", number(row.tau_s, "%g").c_str(), row.m,
              number(row.mtie_s).c_str(), number(row.tie_rms_s).c_str());
    }
}

// The wide form: one line for each tau with every figure on it, as wide as it needs.

// The words on one line however long, as the wide form has its prose.
void one_line(std::string& out, const std::string& text, const std::string& indent) {
    // The text goes in as an argument, never as the format, so a % sign in it is printed as it is.
    print(out, "%s%s\n", indent.c_str(), text.c_str());
}

void wide_deviation_rows(std::string& out, const std::vector<analysis::DeviationRow>& rows) {
    // Each deviation has its own number of terms: n - 2m for ADEV, n - 3m + 1 for MDEV and
    // TDEV, n - 3m for HDEV, n - 2 for TOTDEV (n phase samples in the run).
    // Each cell: the value, its 68 % interval, its 95 % interval, its terms.
    print(out, "  %10s %7s  %-62s  %-62s  %-62s  %-62s  %-62s  %s\n", "tau_s", "m",
          "ADEV [68 % low, high] [95 % low, high] terms", "MDEV [68 %, 95 %] terms",
          "TDEV_s [68 %, 95 %] terms", "HDEV [68 %, 95 %] terms", "TOTDEV [68 %, 95 %] terms",
          "noise");
    // Five figures of the shape 1.234e-11 take 45 characters and the brackets and commas 11, so
    // the 62 columns leave six for the number of terms. A longer cell is not cut; it pushes the
    // rest of its line to the right.
    const auto cell = [](const analysis::DeviationValue& v) {
        return number(v.value) + " [" + number(v.low) + ", " + number(v.high) + "] [" +
               number(v.low95) + ", " + number(v.high95) + "] " + std::to_string(v.terms);
    };
    for (const analysis::DeviationRow& row : rows) {
        // The strings behind these c_str() pointers are temporaries that live until the call ends,
        // which is long enough for print; stored in a variable beforehand, the pointers would
        // dangle.
        print(out, "  %10s %7zu  %-62s  %-62s  %-62s  %-62s  %-62s  %s%s\n",
              number(row.tau_s, "%g").c_str(), row.m, cell(row.adev).c_str(),
              cell(row.mdev).c_str(), cell(row.tdev).c_str(), cell(row.hdev).c_str(),
              cell(row.totdev).c_str(), analysis::noise_name(row.noise),
              row.noise_identified ? "" : " (assumed)");
    }
    tie_table(out, rows);
}

void wide_holdover_rows(std::string& out, const std::vector<analysis::Holdover>& holdovers) {
    print(out, "  %-26s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %s\n", "start", "end", "duration",
          "states", "EFC entry", "EFC exit", "1PPS after ns", "max |1PPS| ns, in");
    for (const analysis::Holdover& h : holdovers) {
        // Joins the largest offset and the time it was looked for in, for example "35 in 30 min 00
        // s". An episode still open has had no relock, so it shows "-" here and for the 1PPS after
        // it.
        const std::string after_max =
            h.open ? "-" : number(h.pps_max_after_ns, "%g") + " in " + duration(h.after_window_s);
        print(out, "  %-26s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %s\n",
              ((h.began_before ? "<= " : "") + utc_iso8601(h.start_utc_s)).c_str(),
              h.open ? "(open)" : utc_iso8601(h.end_utc_s).c_str(),
              (duration(h.duration_s()) + (h.open ? " so far" : "")).c_str(), states(h).c_str(),
              number(h.efc_entry, "%.9g").c_str(), number(h.efc_exit, "%.9g").c_str(),
              h.open ? "-" : number(h.pps_after_ns, "%g").c_str(), after_max.c_str());
    }
}

// The narrow form, the default: every line within kNarrowColumns, so that a terminal of 100
// columns shows the tables unwrapped; the figures a tau has are stacked in tables of their own.

// "2026-12-31 03:41:06": the pages' time form, its " UTC" said once in each table's head.
std::string short_time(double utc_s) {
    if (!std::isfinite(utc_s)) return "-";
    // Keeps the date and the time to the whole second, 19 characters, and puts a space for the T
    // at position 10. Fraction and zone are cut off, not rounded, and this relies on utc_iso8601
    // starting with a four-digit year.
    return utc_iso8601(utc_s).substr(0, 19).replace(10, 1, " ");
}

// Words set in lines of at most kNarrowColumns, the first begun with `indent`, the rest two
// further in.
void wrapped(std::string& out, const std::string& text, const std::string& indent = "") {
    std::string lead = indent, line;
    std::size_t at = 0;
    // The <= gives an empty text one pass, so it still yields a line; after the last word at is
    // size + 1 and the loop ends.
    while (at <= text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word. A break needs a line with something on it, so a word
        // too long for the width gets a line of its own and runs over instead of looping.
        if (!line.empty() && lead.size() + line.size() + 1 + word.size() > kNarrowColumns) {
            out += lead + line + '\n';
            line.clear();
            lead = indent + "  ";
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // pending here.
    out += lead + line + '\n';
}

// "WFM", "RWFM?": the noise as the plot marks it; "?" where it was assumed.
std::string noise_code(const analysis::DeviationRow& row) {
    return std::string(analysis::noise_code(row.noise)) + (row.noise_identified ? "" : "?");
}

// A column's head with a pointer to the member it shows, so that one loop can serve all the
// deviations of a row.
struct NamedDeviation {
    const char* name;
    analysis::DeviationValue analysis::DeviationRow::*value;
};
// The order here is the order of the columns in the first narrow table and of the interval tables
// below it.
constexpr NamedDeviation kDeviations[] = {{"ADEV", &analysis::DeviationRow::adev},
                                          {"MDEV", &analysis::DeviationRow::mdev},
                                          {"TDEV_s", &analysis::DeviationRow::tdev},
                                          {"HDEV", &analysis::DeviationRow::hdev},
                                          {"TOTDEV", &analysis::DeviationRow::totdev}};

// The tau and m columns take 20 characters and the five values 12 each, 80 in all, which leaves 20
// of 100 columns for the noise. The intervals do not fit beside them, so they follow in one table
// for each deviation, repeating tau and m to be matched by.
void narrow_deviation_rows(std::string& out, const std::vector<analysis::DeviationRow>& rows) {
    print(out, "  %10s %7s", "tau_s", "m");
    for (const NamedDeviation& d : kDeviations) print(out, "  %-10s", d.name);
    out += "  noise\n";
    for (const analysis::DeviationRow& row : rows) {
        print(out, "  %10s %7zu", number(row.tau_s, "%g").c_str(), row.m);
        // d.value is the member pointer and row.*d.value the DeviationValue it selects; the
        // parentheses are needed because .value would otherwise bind to the pointer first.
        for (const NamedDeviation& d : kDeviations)
            print(out, "  %-10s", number((row.*d.value).value).c_str());
        out += "  " + noise_code(row) + '\n';
    }
    wrapped(out,
            std::string("noise, the one each interval assumes: ") + analysis::kNoiseCodes +
                "; ?: not identified at that tau, taken from the tau before (or white FM)",
            "  ");
    // Each deviation has its own number of terms: n - 2m for ADEV, n - 3m + 1 for MDEV and
    // TDEV, n - 3m for HDEV, n - 2 for TOTDEV (n phase samples in the run).
    for (const NamedDeviation& d : kDeviations) {
        // print reads this as a format, so the percent sign is doubled.
        print(out, "  %s: 68 %% interval, terms and equivalent degrees of freedom\n", d.name);
        print(out, "  %10s %7s  %-10s  %-10s  %10s  %10s\n", "tau_s", "m", "low", "high", "terms",
              "edf");
        for (const analysis::DeviationRow& row : rows) {
            const analysis::DeviationValue& v = row.*d.value;
            print(out, "  %10s %7zu  %-10s  %-10s  %10lld  %10s\n", number(row.tau_s, "%g").c_str(),
                  row.m, number(v.low).c_str(), number(v.high).c_str(), v.terms,
                  number(v.dof, "%.4g").c_str());
        }
    }
    tie_table(out, rows);
}

// Writes two tables over the same episodes, joined by the number in the # column: times and states
// first, then the EFC and 1PPS figures.
void narrow_holdover_rows(std::string& out, const std::vector<analysis::Holdover>& holdovers) {
    print(out, "  %-3s %-22s  %-19s  %-22s  %s\n", "#", "start", "end", "duration", "states");
    for (std::size_t i = 0; i < holdovers.size(); ++i) {
        const analysis::Holdover& h = holdovers[i];
        // Built apart from out so that its length gives both the room left for the states and the
        // indent of their further lines. The columns before the states take 75 characters, which
        // leaves 25 of 100.
        std::string line;
        print(line, "  %-3zu %-22s  %-19s  %-22s  ", i + 1,
              ((h.began_before ? "<= " : "") + short_time(h.start_utc_s)).c_str(),
              h.open ? "(open)" : short_time(h.end_utc_s).c_str(),
              (duration(h.duration_s()) + (h.open ? " so far" : "")).c_str());
        // A long road of states goes on under itself, a state at a time.
        const std::string column(line.size(), ' ');
        std::string text = states(h);
        while (line.size() + text.size() > kNarrowColumns) {
            const std::size_t room = kNarrowColumns - line.size();
            // The piece written ends with the separator's " >", two characters past cut, so the
            // separator may start no later than room - 2: with a room of 25, at 23, giving exactly
            // 25 characters.
            const std::size_t cut = text.rfind(" > ", room > 2 ? room - 2 : 0);
            // Without a separator to break at, the rest is written on one line even if it is too
            // wide; this also makes sure the loop ends.
            if (cut == std::string::npos || cut == 0) break;
            out += line + text.substr(0, cut + 2) + '\n';
            // Three characters go, the whole " > ", though only two of them were printed, so the
            // next line begins with a state and not a space.
            text.erase(0, cut + 3);
            line = column;
        }
        out += line + text + '\n';
    }
    print(out, "  %-3s %12s  %12s  %14s  %14s  %s", "#", "EFC entry", "EFC exit", "1PPS after, ns",
          "max |1PPS|, ns", "in");
    end_line(out);
    for (std::size_t i = 0; i < holdovers.size(); ++i) {
        const analysis::Holdover& h = holdovers[i];
        // An open episode leaves the last column empty, and end_line then removes the two spaces
        // in front of it.
        print(out, "  %-3zu %12s  %12s  %14s  %14s  %s", i + 1, number(h.efc_entry, "%.9g").c_str(),
              number(h.efc_exit, "%.9g").c_str(),
              h.open ? "-" : number(h.pps_after_ns, "%g").c_str(),
              h.open ? "-" : number(h.pps_max_after_ns, "%g").c_str(),
              h.open ? "" : duration(h.after_window_s).c_str());
        end_line(out);
    }
}

// What the two forms differ in, so that each table is written once for both; as it is made, the
// narrow form, the default.
struct Layout {
    // A sentence of a table's head or foot, begun with `indent`: wrapped, or on one line.
    void (*prose)(std::string& out, const std::string& text, const std::string& indent) = wrapped;
    // time, times_note and time_width belong together: "2026-12-31 03:41:06" is 19 characters and
    // lacks the zone, so the note gives it; a form such as 2026-12-31T03:41:06.123Z takes 24 and
    // carries its own.
    std::string (*time)(double utc_s) = short_time;
    const char* times_note = "; times UTC";  // in a table's head where `time` leaves the zone out
    int time_width = 19;
    int interval_width = 8;
    int span_width = 16;
    const char* intervals = "68 % intervals (--wide: 95 % too)";  // in the deviations' head
    void (*deviation_rows)(std::string& out,
                           const std::vector<analysis::DeviationRow>& rows) = narrow_deviation_rows;
    void (*holdover_rows)(std::string& out,
                          const std::vector<analysis::Holdover>& holdovers) = narrow_holdover_rows;
};

constexpr Layout kNarrow{};
// Designated initialisers have to follow the order of the members. A member added to Layout and
// not named here silently takes the narrow form's value.
constexpr Layout kWide = {.prose = one_line,
                          .time = time_or_dash,
                          .times_note = "",
                          .time_width = 24,
                          .interval_width = 9,
                          .span_width = 18,
                          .intervals = "68 % and 95 % intervals",
                          .deviation_rows = wide_deviation_rows,
                          .holdover_rows = wide_holdover_rows};

// run_stretches runs parallel to runs and is empty when no receiver's log lies beside the
// counter's data; that decides whether the last column is used.
void runs_table(std::string& out, const analysis::StabilityDocument& doc, const Layout& layout) {
    const bool counter = counter_data(doc);
    const bool stretches = !doc.run_stretches.empty();
    // Default arguments do not pass through a function pointer, so the indent must be given here
    // even when it is empty.
    layout.prose(out,
                 std::string(counter ? "Runs: consecutive readings without a missing one"
                                     : "Runs: complete, locked reports at one update interval, "
                                       "without a gap") +
                     (stretches ? ", in one of the receiver's stretches" : "") + layout.times_note,
                 "");
    if (doc.runs.empty()) {
        out += "  none\n";
        return;
    }
    // Each * takes its width from the int before the text, which is why the widths in Layout are
    // int and not size_t.
    print(out, "  %-4s %-*s  %-*s  %8s  %*s  %-*s  %s", "run", layout.time_width, "start",
          layout.time_width, "end", counter ? "readings" : "reports", layout.interval_width,
          "interval", layout.span_width, "span", stretches ? "receiver" : "");
    end_line(out);
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const analysis::Run& run = doc.runs[i];
        // doc.run counts from 1 and i from 0. The run whose deviations are shown is marked with
        // "*" and the others with a space, so the numbers stay in line.
        const bool used = doc.run && *doc.run == i + 1;
        // The index is tested because the list may be empty or shorter than runs. An empty name
        // prints as "not known" below, but only when the receiver column is in use.
        const char* stretch =
            i < doc.run_stretches.size() ? analysis::stretch_name(doc.run_stretches[i]) : "";
        const std::string interval =
            std::isfinite(run.update_interval_s) ? number(run.update_interval_s, "%g") + " s" : "-";
        print(out, "  %-4s %-*s  %-*s  %8lld  %*s  %-*s  %s",
              ((used ? "*" : " ") + std::to_string(i + 1)).c_str(), layout.time_width,
              layout.time(run.start_utc_s).c_str(), layout.time_width,
              layout.time(run.end_utc_s).c_str(), run.reports, layout.interval_width,
              interval.c_str(), layout.span_width,
              duration(run.end_utc_s - run.start_utc_s).c_str(),
              *stretch ? stretch : (stretches ? "not known" : ""));
        end_line(out);
    }
}

// Writes the chosen run's table, or the note saying why there is none, then the multiples left
// out, then a table for each stretch of the receiver.
void deviations_table(std::string& out, const analysis::StabilityDocument& doc,
                      const Layout& layout) {
    if (doc.run) {
        print(out, "Deviations of run %zu (tau0 = %s s), with %s\n", *doc.run,
              number(doc.tau0_s, "%g").c_str(), layout.intervals);
    } else {
        out += "Deviations\n";
    }
    layout.prose(out, "of " + doc.measures, "  ");
    if (doc.deviations.empty()) {
        layout.prose(out, "none: " + doc.note, "  ");
    } else {
        layout.deviation_rows(out, doc.deviations);
    }
    if (!doc.multiples_too_long.empty()) {
        std::string list;
        for (const std::size_t m : doc.multiples_too_long) {
            if (!list.empty()) list += ", ";
            list += std::to_string(m);
        }
        layout.prose(out, "left out, too long for the run: m = " + list, "  ");
    }
    for (const analysis::StretchDeviations& stretch : doc.stretches) {
        out += '\n';
        layout.prose(out,
                     std::string("Deviations while the receiver was ") +
                         (stretch.stretch == analysis::Stretch::locked ? "locked" : "in holdover") +
                         ": its longest such run, " + std::to_string(stretch.run) +
                         (doc.run == stretch.run ? ", the table above" : ""),
                     "");
        // This run's rows already stand above, so the heading alone refers to them. The comparison
        // with the optional is false when no run was chosen, so it needs no test of its own.
        if (doc.run == stretch.run) continue;
        if (stretch.deviations.empty()) {
            out += "  none: the run is too short for any tau\n";
        } else {
            layout.deviation_rows(out, stretch.deviations);
        }
    }
}

void holdover_table(std::string& out, const analysis::StabilityDocument& doc,
                    const Layout& layout) {
    layout.prose(out,
                 std::string("Holdover episodes: after the first lock, complete reports not "
                             "locked (and a holdover the reports begin in)") +
                     layout.times_note,
                 "");
    // With no episodes the explanation of the columns is left out too, as there are none to
    // explain.
    if (doc.holdovers.empty()) {
        out += "  none\n";
        return;
    }
    layout.holdover_rows(out, doc.holdovers);
    layout.prose(out,
                 "(max |1PPS|: the largest offset in the 30 minutes after relock, in as much of "
                 "them as the reports cover; \"<=\": under way at the first report, begun before "
                 "it)",
                 "  ");
}

void lock_table(std::string& out, const analysis::StabilityDocument& doc) {
    const analysis::LockSummary& lock = doc.lock;
    out += "Lock summary (each complete report counts for one report period)\n";
    // Each code is also an index, so seconds_by_state must hold kHighestLockCode + 1 entries.
    // States with no time are listed as well, as "0 s".
    for (int code = analysis::kHighestLockCode; code >= 0; --code) {
        print(out, "  %-8s %s\n", std::string(analysis::lock_word(code)).c_str(),
              duration(lock.seconds_by_state[static_cast<std::size_t>(code)]).c_str());
    }
    // The fraction becomes a percentage: 0.98765 prints as 98.77. Only a count of exactly 1 reads
    // "loss"; 0 gives "losses".
    print(out, "  locked %s %% of %s, %lld loss%s of lock, longest lock %s\n",
          number(100 * lock.locked_fraction(), "%.2f").c_str(), duration(lock.total_s()).c_str(),
          lock.losses, lock.losses == 1 ? "" : "es", duration(lock.longest_lock_s).c_str());
}

}  // namespace

std::string stability_tables(const analysis::StabilityDocument& doc, bool wide) {
    const Layout& layout = wide ? kWide : kNarrow;
    std::string out;
    if (counter_data(doc)) {
        // The readings are counted from the runs: runs of 100 and 50 readings give 150.
        long long readings = 0;
        for (const analysis::Run& run : doc.runs) readings += run.reports;
        print(out, "%lld readings read, %lld missing (blank, nan or unreadable lines)\n", readings,
              doc.missing_readings);
        // A log was given beside the counter's data, so here reports and incomplete_reports count
        // that log, not the counter's readings.
        if (!doc.run_stretches.empty()) {
            print(out, "%lld reports of the receiver's log read, %lld of them incomplete\n",
                  doc.reports, doc.incomplete_reports);
        }
        out += '\n';
    } else {
        print(out, "%lld reports read, %lld of them incomplete (left out of every figure)\n\n",
              doc.reports, doc.incomplete_reports);
    }
    runs_table(out, doc, layout);
    out += '\n';
    deviations_table(out, doc, layout);
    if (!has_lock_history(doc)) return out;  // a counter's data alone: nothing of lock
    out += '\n';
    holdover_table(out, doc, layout);
    out += '\n';
    lock_table(out, doc);
    return out;
}

// Logs always have a lock history; a counter's data has one only through the receiver's log beside
// it, which shows as a non-empty run_stretches.
bool has_lock_history(const analysis::StabilityDocument& doc) {
    return !counter_data(doc) || !doc.run_stretches.empty();
}

namespace {

// Ten significant digits against the four of the tables, for further calculation. A value that is
// not finite still becomes "-"; callers that want an empty field test for it themselves.
const auto csv_number = [](double v) { return number(v, "%.10g"); };

// A field that holds a comma, a quote or a line end, quoted as RFC 4180 has it.
std::string csv_text(std::string_view text) {
    // Text without these characters is passed through unquoted, which keeps plain fields plain.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// An unknown time is an empty field here, where the tables print a dash.
std::string csv_time(double utc_s) {
    return std::isfinite(utc_s) ? utc_iso8601(utc_s) : "";
}

std::string deviations_csv(const analysis::StabilityDocument& doc) {
    // The columns of before keep their places (the third, once named n, is ADEV's terms);
    // what came later follows the noise. With a counter's data and the receiver's log the
    // longest locked and holdover runs' rows follow the run's, told apart by run and stretch.
    std::string out =
        "tau_s,m,adev_terms,adev,adev_lo,adev_hi,mdev,mdev_lo,mdev_hi,tdev_s,tdev_lo,tdev_hi,hdev,"
        "hdev_lo,hdev_hi,noise,noise_identified,mdev_terms,hdev_terms,totdev,totdev_lo,totdev_hi,"
        "totdev_terms,mtie_s,tie_rms_s,run,stretch,adev_lo95,adev_hi95,mdev_lo95,mdev_hi95,"
        "tdev_lo95,tdev_hi95,hdev_lo95,hdev_hi95,totdev_lo95,totdev_hi95,adev_edf,mdev_edf,"
        "hdev_edf,totdev_edf\n";
    // Writes one run's rows in the order of the header: 3 + 12 + 2 + 2 + 4 + 2 + 2 + 10 + 4 = 41
    // fields, one group for each step below. A new column goes at the end of both, so that readers
    // who take columns by position are not upset.
    const auto rows = [&](const std::vector<analysis::DeviationRow>& table, std::size_t run) {
        // run counts from 1. Without a receiver's log the list is empty, so the test fails for
        // every run and the stretch field stays empty.
        const char* stretch = run - 1 < doc.run_stretches.size()
                                  ? analysis::stretch_name(doc.run_stretches[run - 1])
                                  : "";
        for (const analysis::DeviationRow& row : table) {
            out += csv_number(row.tau_s) + ',' + std::to_string(row.m) + ',' +
                   std::to_string(row.adev.terms);
            for (const analysis::DeviationValue* v : {&row.adev, &row.mdev, &row.tdev, &row.hdev})
                out += ',' + csv_number(v->value) + ',' + csv_number(v->low) + ',' +
                       csv_number(v->high);
            out += std::string(",") + analysis::noise_name(row.noise) + ',' +
                   (row.noise_identified ? "identified" : "assumed");
            out += ',' + std::to_string(row.mdev.terms) + ',' + std::to_string(row.hdev.terms);
            out += ',' + csv_number(row.totdev.value) + ',' + csv_number(row.totdev.low) + ',' +
                   csv_number(row.totdev.high) + ',' + std::to_string(row.totdev.terms);
            out += ',' + csv_number(row.mtie_s) + ',' + csv_number(row.tie_rms_s);
            out += ',' + std::to_string(run) + ',' + stretch;
            for (const analysis::DeviationValue* v :
                 {&row.adev, &row.mdev, &row.tdev, &row.hdev, &row.totdev})
                out += ',' + csv_number(v->low95) + ',' + csv_number(v->high95);
            // The header has no edf column for TDEV, so it is missing from this list; adding it
            // only here would put the last fields under the wrong names.
            for (const analysis::DeviationValue* v : {&row.adev, &row.mdev, &row.hdev, &row.totdev})
                out += ',' + csv_number(v->dof);
            out += '\n';
        }
    };
    // With no run chosen and no stretches the table is its header line alone, still valid CSV.
    if (doc.run) rows(doc.deviations, *doc.run);
    for (const analysis::StretchDeviations& stretch : doc.stretches)
        rows(stretch.deviations, stretch.run);
    return out;
}

std::string runs_csv(const analysis::StabilityDocument& doc) {
    // As the JSON document names them: a counter's readings are "reports" there too.
    std::string out = "run,start,end,reports,update_interval_s,span_s,chosen,stretch\n";
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const analysis::Run& run = doc.runs[i];
        // The chosen column is 1 for the run that the deviations are of, the one marked "*" in the
        // tables. An unknown update interval is left empty.
        out += std::to_string(i + 1) + ',' + csv_time(run.start_utc_s) + ',' +
               csv_time(run.end_utc_s) + ',' + std::to_string(run.reports) + ',' +
               (std::isfinite(run.update_interval_s) ? csv_number(run.update_interval_s) : "") +
               ',' + csv_number(run.end_utc_s - run.start_utc_s) + ',' +
               (doc.run && *doc.run == i + 1 ? "1" : "0") + ',' +
               (i < doc.run_stretches.size() ? analysis::stretch_name(doc.run_stretches[i]) : "") +
               '\n';
    }
    return out;
}

std::string holdovers_csv(const analysis::StabilityDocument& doc) {
    std::string out =
        "start,end,duration_s,open,began_before,states,efc_entry,efc_exit,pps_after_ns,"
        "pps_max_after_ns,after_window_s\n";
    for (const analysis::Holdover& h : doc.holdovers) {
        // An open episode is told by its open field; its end is still written from end_utc_s, not
        // as the word the tables use. Its three figures from after the relock are left empty, as
        // there was none.
        out += csv_time(h.start_utc_s) + ',' + csv_time(h.end_utc_s) + ',' +
               csv_number(h.duration_s()) + ',' + (h.open ? "1" : "0") + ',' +
               (h.began_before ? "1" : "0") + ',' + csv_text(states(h)) + ',' +
               csv_number(h.efc_entry) + ',' + csv_number(h.efc_exit) + ',' +
               (h.open ? "" : csv_number(h.pps_after_ns)) + ',' +
               (h.open ? "" : csv_number(h.pps_max_after_ns)) + ',' +
               (h.open ? "" : csv_number(h.after_window_s)) + '\n';
    }
    return out;
}

std::string states_csv(const analysis::StabilityDocument& doc) {
    const analysis::LockSummary& lock = doc.lock;
    const double total = lock.total_s();
    std::string out = "state,seconds,share\n";
    for (int code = analysis::kHighestLockCode; code >= 0; --code) {
        const double s = lock.seconds_by_state[static_cast<std::size_t>(code)];
        // With no time counted the share would be 0 / 0, so it is left empty; otherwise 30 s of
        // 120 s gives 0.25.
        out += std::string(analysis::lock_key(code)) + ',' + csv_number(s) + ',' +
               (total > 0 ? csv_number(s / total) : "") + '\n';
    }
    return out;
}

// One header line and one row. The fraction stays between 0 and 1 here, where the table prints it
// as a percentage, and is empty when it cannot be computed.
std::string lock_csv(const analysis::StabilityDocument& doc) {
    const analysis::LockSummary& lock = doc.lock;
    const double fraction = lock.locked_fraction();
    return "locked_fraction,losses,longest_lock_s,total_s\n" +
           (std::isfinite(fraction) ? csv_number(fraction) : "") + ',' +
           std::to_string(lock.losses) + ',' + csv_number(lock.longest_lock_s) + ',' +
           csv_number(lock.total_s()) + '\n';
}

}  // namespace

// Built at the first call and the same object ever after, so pointers into it stay valid. The flag
// is true for the tables drawn from the lock history: holdovers, states and lock. A new entry is
// at once known to find_csv_table and csv_table_names, but the help text of --csv names the tables
// by hand and must be changed with it.
const std::vector<CsvTable>& csv_tables() {
    static const std::vector<CsvTable> tables = {
        {"deviations", "the deviations at each tau, with their 68 % and 95 % intervals", false,
         deviations_csv},
        {"runs", "the runs the deviations can be of", false, runs_csv},
        {"holdovers", "the holdover episodes", true, holdovers_csv},
        {"states", "the time in each lock state", true, states_csv},
        {"lock", "the lock summary: locked share, losses, longest lock", true, lock_csv},
    };
    return tables;
}

// The match is exact, capitals included. The pointer belongs to the static list and must not be
// freed; nullptr means no such table, which --csv turns into its message.
const CsvTable* find_csv_table(std::string_view name) {
    for (const CsvTable& table : csv_tables())
        if (table.name == name) return &table;
    return nullptr;
}

// Follows the order of csv_tables: "deviations, runs, holdovers, states, lock".
std::string csv_table_names() {
    std::string names;
    for (const CsvTable& table : csv_tables()) {
        if (!names.empty()) names += ", ";
        names += table.name;
    }
    return names;
}

}  // namespace rivo::stats
