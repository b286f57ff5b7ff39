/*
 * Turns the arguments of rivo-stats into a StatsOptions, or into an outcome that ends the program
 * at once. Each option is a table entry whose function checks one value and stores it through a
 * reference, returning "" or the message to show. parse_stats_options runs that table over the
 * arguments first, then has check_together judge the combinations, and sets the output format
 * last. The json and csv flags and the count of counter files live only in that call, shared by
 * reference between the entries and the check. default_max_readings stands apart and derives a
 * reading limit from the machine's memory.
 */
#include "programs/stats/stats_options.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

#include "base/command_line.hpp"
#include "base/text.hpp"
#include "base/utc_time.hpp"
#include "programs/stats/stats_text.hpp"

namespace rivo::stats {

namespace {

// Inclusive: --taus takes 1000000000 itself and refuses 1000000001.
constexpr std::size_t kLargestMultiple = 1'000'000'000;
// Each multiple is a pass over the run for every deviation: more than this many is not a
// table anyone reads, and would run for minutes.
constexpr std::size_t kMostMultiples = 100;
// Some 32 years: a tau0 beyond it is no counter's.
constexpr double kLongestTau0_s = 1e9;

// True only if the whole text is one unsigned decimal number that fits: "", "+5", "-1", " 7" and
// "10x" all fail, as does a number too large for size_t. With "10x" value has already become 10
// when false is returned, so use value only after true.
bool whole_number(std::string_view text, std::size_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Each option is one entry; its value is checked as it is read, with a message that says what
// a good value is. --json and --csv, and --from against --to, are checked once all are read.
bool ends_with(std::string_view text, std::string_view end) {
    // The size test must come first: with a text shorter than the end the subtraction would wrap
    // around and substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The returned function keeps a reference to target and the bare name pointer, so both must
// outlive the reading of the command line. Only a lowered copy is compared; "Run.PNG" passes and
// is stored with its capitals, since file names may be case-sensitive.
CommandLineOption::Take image_into(std::string& target, const char* name) {
    return [&target, name](const std::string& value) -> std::string {
        std::string lower = value;
        // tolower is undefined for negative values other than EOF, which a plain char of a UTF-8
        // name can be, hence the cast to unsigned char first.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!ends_with(lower, ".png") && !ends_with(lower, ".svg"))
            return std::string(name) + " needs a file name ending in .png or .svg, not \"" + value +
                   "\"";
        target = value;
        return "";
    };
}

// The entries capture o and the flags by reference and write to them later, when an option is met,
// not while this list is built.
std::vector<CommandLineOption> stats_options(StatsOptions& o, bool& json, bool& csv,
                                             int& counter_files) {
    // Gives --from and --to the same parser. The target is assigned before it is tested, so a time
    // that cannot be parsed leaves it empty, not at an earlier value.
    const auto time_into = [](std::optional<double>& target, const char* name) {
        return [&target, name](const std::string& value) -> std::string {
            target = parse_utc_time(value);
            if (target) return "";
            return std::string(name) + " needs an ISO 8601 time such as 2026-12-21, " +
                   "2026-12-21T04:17 or 2026-12-21T04:17:32.123Z, not \"" + value + "\"";
        };
    };
    return {
        {"--json", "", "print one JSON document instead of the tables", set_flag(json)},
        {"--csv", "TABLE",
         "print one table as CSV instead of the tables: one header line, then its rows; TABLE "
         "is deviations, runs, holdovers, states or lock",
         [&o, &csv](const std::string& value) -> std::string {
             // The name is checked here against the same list that prints the tables, so a
             // misspelt one ends as a usage error before any log is read.
             if (!find_csv_table(value))
                 return "--csv needs the table to print: one of " + csv_table_names() + ", not \"" +
                        value + "\"";
             o.csv_table = value;
             csv = true;
             return "";
         }},
        {"--csv-dir", "DIR",
         "write every table as CSV into DIR (made if missing), one file each: DIR/deviations.csv, "
         "DIR/runs.csv, ...; nothing on standard output",
         [&o, &csv](const std::string& value) -> std::string {
             if (value.empty()) return "--csv-dir needs a folder name";
             o.csv_dir = value;
             // Both --csv and --csv-dir raise csv; which of the two was given shows only in
             // csv_table and csv_dir.
             csv = true;
             return "";
         }},
        {"--wide", "",
         "the tables with every figure of a tau on one line, 95 % intervals beside the 68 % "
         "ones (some 400 columns); by default they fit 100 columns",
         set_flag(o.wide)},
        {"--taus", "M,M,...",
         "the multiples of tau0 (the report period, half the update interval) to compute the "
         "deviations at, e.g. 1,10,100; default 1, 2, 4, 8, ... while the run spans four tau",
         [&o](const std::string& value) -> std::string {
             // A second --taus replaces the list of the first instead of adding to it.
             o.multiples.clear();
             std::string_view rest = value;
             for (;;) {
                 const std::size_t comma = rest.find(',');
                 std::size_t m = 0;
                 // With no comma left, substr(0, npos) takes the whole rest as the last item.
                 // Empty items fail in whole_number, so "1,,10" and the trailing comma of "1,10,"
                 // are refused.
                 if (!whole_number(rest.substr(0, comma), m) || m < 1 || m > kLargestMultiple) {
                     return "--taus needs whole multiples of tau0 from 1 to " +
                            std::to_string(kLargestMultiple) +
                            ", separated by commas (e.g. 1,10,100)";
                 }
                 // Repeats are dropped before the count is tested and the order given is kept:
                 // 10,1,10 becomes 10, 1.
                 if (std::find(o.multiples.begin(), o.multiples.end(), m) == o.multiples.end())
                     o.multiples.push_back(m);
                 // Tested after the push, so a hundred different multiples pass and the next one
                 // ends the loop; the list cannot grow beyond 101 entries however long the
                 // argument is.
                 if (o.multiples.size() > kMostMultiples) {
                     return "--taus takes at most " + std::to_string(kMostMultiples) +
                            " different multiples of tau0";
                 }
                 if (comma == std::string_view::npos) return "";
                 rest.remove_prefix(comma + 1);
             }
         }},
        {"--run", "N",
         "the deviations of run N (counting from 1, as the runs table numbers them); default "
         "the longest",
         [&o](const std::string& value) -> std::string {
             std::size_t run = 0;
             // Only the lower bound can be tested here, as the number of runs is not known until
             // the data are read.
             if (!whole_number(value, run) || run < 1) return "--run needs a run number from 1";
             o.run = run;
             return "";
         }},
        {"--phase", "FILE",
         "read a time-interval counter's phase readings instead of data logs: one a line, or a "
         "time stamp and then the reading (needs --tau0; see --units)",
         [&o, &counter_files](const std::string& value) -> std::string {
             if (value.empty()) return "--phase needs a file name";
             o.counter_file = value;
             o.counter_frequency = false;
             // --phase and --frequency share counter_file, so a second one overwrites the first;
             // the count is what lets check_together refuse the pair. It refuses --phase given
             // twice as well.
             ++counter_files;
             return "";
         }},
        {"--frequency", "FILE",
         "read a counter's fractional-frequency readings instead of data logs (needs --tau0)",
         [&o, &counter_files](const std::string& value) -> std::string {
             if (value.empty()) return "--frequency needs a file name";
             o.counter_file = value;
             o.counter_frequency = true;
             ++counter_files;
             return "";
         }},
        {"--tau0", "SECONDS", "the time between the counter's readings, e.g. 1",
         [&o](const std::string& value) -> std::string {
             double seconds = 0;
             const char* end = value.data() + value.size();
             const auto read = std::from_chars(value.data(), end, seconds);
             // A number no double can hold, such as 1e999, leaves seconds at its starting 0 and so
             // fails the range test with the same message. The range is written as a negated
             // condition so that "nan", which from_chars reads, is refused too: every comparison
             // with it is false.
             if (value.empty() || read.ptr != end ||
                 (read.ec != std::errc() && read.ec != std::errc::result_out_of_range) ||
                 !(seconds > 0 && seconds <= kLongestTau0_s)) {
                 return "--tau0 needs the time between readings in seconds, more than 0 and at "
                        "most 1e9 (e.g. 1 or 0.5), not \"" +
                        value + "\"";
             }
             o.tau0_s = seconds;
             return "";
         }},
        {"--max-readings", "N",
         "end with status 1 once more than N readings (reports of the logs, or the counter's "
         "readings) are read; default as many as half of this machine's memory holds",
         [&o](const std::string& value) -> std::string {
             std::size_t n = 0;
             // The upper bound keeps the cast below from turning a huge size_t into a negative
             // limit.
             if (!whole_number(value, n) || n < 1 ||
                 n > static_cast<std::size_t>(std::numeric_limits<long long>::max())) {
                 return "--max-readings needs a whole number of readings from 1, not \"" + value +
                        "\"";
             }
             o.max_readings = static_cast<long long>(n);
             return "";
         }},
        {"--units", "s|ns|ps", "the unit of the counter's phase readings; default s",
         [&o](const std::string& value) -> std::string {
             if (value == "s") {
                 // Even the default unit is stored when it is named, because check_together takes
                 // a set unit_s to mean that --units was given.
                 o.unit_s = 1;
             } else if (value == "ns") {
                 o.unit_s = 1e-9;
             } else if (value == "ps") {
                 o.unit_s = 1e-12;
             } else {
                 return "--units needs s, ns or ps, not \"" + value + "\"";
             }
             return "";
         }},
        {"--with-log", "LOG",
         "the receiver's data log beside the counter's data: marks its locked and holdover "
         "stretches and gives their deviations apart",
         non_empty_into(o.with_log, "--with-log needs a file name")},
        {"--plot", "FILE",
         "also draw the sigma-tau plot (ADEV, MDEV, HDEV, TOTDEV with their intervals) into "
         "FILE, PNG or SVG by its name's end",
         image_into(o.plot_file, "--plot")},
        {"--plot-phase", "FILE",
         "also draw the phase (or frequency) against time, holdover shaded, into FILE, PNG or "
         "SVG",
         image_into(o.plot_phase_file, "--plot-phase")},
        {"--from", "TIME",
         "leave out reports before this host time (ISO 8601, UTC unless a zone is given, e.g. "
         "2026-12-21T04:00Z)",
         time_into(o.from_utc_s, "--from")},
        {"--to", "TIME", "leave out reports after this host time (ISO 8601)",
         time_into(o.to_utc_s, "--to")},
    };
}

CommandLineSyntax stats_syntax(StatsOptions& o, bool& json, bool& csv, int& counter_files) {
    return {"rivo-stats",
            "Stability, holdover episodes and lock history of a GPS-disciplined reference "
            "receiver, from the data logs rivo-monitor writes (FILE..., oldest first: rotated "
            "files as rivo.csv.1 rivo.csv; gzip-compressed ones too). The deviations are those "
            "of the receiver's own 1PPS offset, that is its loop's tracking error, not an "
            "outside measurement of the oscillator.",
            "See rivo-stats(1).", stats_options(o, json, csv, counter_files), true};
}

// Returns the message of the first rule broken, or "". The rules on output come first, then those
// on input, which part at counter_file: the counter's branch always returns, so what follows it
// deals with logs alone.
std::string check_together(const StatsOptions& options, bool json, bool csv, int counter_files) {
    if (json && csv) return "--json and --csv (or --csv-dir) cannot be given together";
    // Both options raise the same csv flag, so only the two strings can show that both were given.
    if (!options.csv_table.empty() && !options.csv_dir.empty())
        return "--csv prints one table and --csv-dir writes them all: give one of them";
    if (options.wide && (json || csv)) return "--wide is for the tables, not --json or --csv";
    // Equal times pass: both bounds are inclusive, so they name a single instant.
    if (options.from_utc_s && options.to_utc_s && *options.from_utc_s > *options.to_utc_s)
        return "--from is later than --to";
    if (counter_files > 1) return "--phase and --frequency name one counter file together";
    if (!options.counter_file.empty()) {
        if (!options.tau0_s)
            return "--phase and --frequency need --tau0 (the time between readings)";
        if (options.counter_frequency && options.unit_s)
            return "--units is for --phase: frequency readings have no unit";
        if (!options.logs.empty())
            return "with a counter's data, give the receiver's log with --with-log, not as an "
                   "operand";
        return "";
    }
    // From here on no counter file was given, so an option that only describes one is refused, not
    // silently ignored.
    if (options.tau0_s) return "--tau0 is for a counter's data (--phase or --frequency)";
    if (options.unit_s) return "--units is for a counter's phase data (--phase)";
    if (!options.with_log.empty())
        return "--with-log is for a counter's data (--phase or --frequency); give logs as FILE...";
    if (options.logs.empty()) return "missing operand: give the data logs to read (FILE...)";
    for (const std::string& log : options.logs) {
        if (log.empty()) return "a LOG needs a file name";
    }
    return "";
}

}  // namespace

// The limit is memory / 2 / kBytesPerReading: with 8 GiB, 8589934592 / 2 / 64 = 67108864 readings.
long long default_max_readings() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_bytes = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot give; 1e9 bytes then stand in, which allows 7812500
    // readings. The product is taken in double, since it could overflow a 32-bit long.
    double memory = pages > 0 && page_bytes > 0 ? static_cast<double>(pages) * page_bytes : 1e9;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory = std::min(memory, static_cast<double>(limit.rlim_cur));
    // The floor of 1e6 readings takes over below 128 MB of memory (1e6 * 64 * 2), so a low
    // address-space limit never brings the default to zero; the ceiling of 1e15 keeps the value
    // well within long long.
    return static_cast<long long>(std::clamp(memory / 2 / kBytesPerReading, 1e6, 1e15));
}

StatsCommandLine parse_stats_options(const std::vector<std::string>& args) {
    StatsCommandLine result;
    bool json = false;
    bool csv = false;
    int counter_files = 0;
    // The syntax writes into result.options and the three locals by reference, so they must stay
    // the same objects until read_command_line has returned.
    const CommandLineSyntax syntax = stats_syntax(result.options, json, csv, counter_files);
    const CommandLineRead read = read_command_line(syntax, args);
    // Assigns only the base part of result, so the options already filled in by the entries are
    // kept.
    static_cast<CommandLineOutcome&>(result) =
        outcome_of(syntax, read, std::string("rivo-stats ") + RIVO_VERSION);
    // Without run the outcome is already complete, so the combinations are not checked.
    if (!result.run) return result;
    result.run = false;  // until the options are checked together
    result.options.logs = read.operands;
    if (std::string wrong = check_together(result.options, json, csv, counter_files);
        !wrong.empty()) {
        result.exit_status = kUsageStatus;
        result.error = wrong;
        return result;
    }
    // Set only after the check has ruled out json and csv together, so the order of these two
    // lines does not matter; with neither, the default Format::table stands.
    if (json) result.options.format = Format::json;
    if (csv) result.options.format = Format::csv;
    result.run = true;
    return result;
}

}  // namespace rivo::stats
