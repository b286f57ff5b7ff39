#include "app/stats/stats_options.hpp"

#include <charconv>
#include <string_view>

#include "base/command_line.hpp"
#include "base/text.hpp"
#include "base/utc_time.hpp"

namespace rivo::stats {

namespace {

constexpr std::size_t kLargestMultiple = 1'000'000'000;

bool whole_number(std::string_view text, std::size_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Each option is one entry; its value is checked as it is read, with a message that says what
// a good value is. --json and --csv, and --from against --to, are checked once all are read.
std::vector<CommandLineOption> stats_options(StatsOptions& o, bool& json, bool& csv) {
    const auto time_into = [](std::optional<double>& target, const char* name) {
        return [&target, name](const std::string& value) -> std::string {
            target = parse_utc_time(value);
            if (target) return "";
            return std::string(name) + " needs an ISO 8601 time such as 2026-12-21, " +
                   "2026-12-21T04:17 or 2026-12-21T04:17:32.123Z, not \"" + value + "\"";
        };
    };
    return {
        {"--json", "", "print one JSON document instead of the tables",
         [&json](const std::string&) {
             json = true;
             return std::string();
         }},
        {"--csv", "", "print the deviation table as CSV instead of the tables",
         [&csv](const std::string&) {
             csv = true;
             return std::string();
         }},
        {"--taus", "M,M,...",
         "the multiples of tau0 (the report period, half the update interval) to compute the "
         "deviations at, e.g. 1,10,100; default 1, 2, 4, 8, ... while the run spans four tau",
         [&o](const std::string& value) -> std::string {
             o.multiples.clear();
             std::string_view rest = value;
             for (;;) {
                 const std::size_t comma = rest.find(',');
                 std::size_t m = 0;
                 if (!whole_number(rest.substr(0, comma), m) || m < 1 || m > kLargestMultiple) {
                     return "--taus needs whole multiples of tau0 from 1 to " +
                            std::to_string(kLargestMultiple) +
                            ", separated by commas (e.g. 1,10,100)";
                 }
                 o.multiples.push_back(m);
                 if (comma == std::string_view::npos) return "";
                 rest.remove_prefix(comma + 1);
             }
         }},
        {"--run", "N",
         "the deviations of run N (counting from 1, as the runs table numbers them); default "
         "the longest",
         [&o](const std::string& value) -> std::string {
             std::size_t run = 0;
             if (!whole_number(value, run) || run < 1) return "--run needs a run number from 1";
             o.run = run;
             return "";
         }},
        {"--from", "TIME",
         "leave out reports before this host time (ISO 8601, UTC unless a zone is given, e.g. "
         "2026-12-21T04:00Z)",
         time_into(o.from_utc_s, "--from")},
        {"--to", "TIME", "leave out reports after this host time (ISO 8601)",
         time_into(o.to_utc_s, "--to")},
    };
}

CommandLineSyntax stats_syntax(StatsOptions& o, bool& json, bool& csv) {
    return {"rivo-stats",
            "Stability, holdover episodes and lock history of a GPS-disciplined reference "
            "receiver, from the data logs rivo-monitor writes (FILE..., oldest first: rotated "
            "files as rivo.csv.1 rivo.csv; gzip-compressed ones too). The deviations are those "
            "of the receiver's own 1PPS offset, that is its loop's tracking error, not an "
            "outside measurement of the oscillator.",
            "See rivo-stats(1).", stats_options(o, json, csv), true};
}

std::string check_together(const StatsOptions& options, bool json, bool csv) {
    if (json && csv) return "--json and --csv cannot be given together";
    if (options.from_utc_s && options.to_utc_s && *options.from_utc_s > *options.to_utc_s)
        return "--from is later than --to";
    if (options.logs.empty()) return "missing operand: give the data logs to read (FILE...)";
    for (const std::string& log : options.logs) {
        if (log.empty()) return "a LOG needs a file name";
    }
    return "";
}

}  // namespace

StatsCommandLine parse_stats_options(const std::vector<std::string>& args) {
    StatsCommandLine result;
    bool json = false;
    bool csv = false;
    const CommandLineSyntax syntax = stats_syntax(result.options, json, csv);
    const CommandLineRead read = read_command_line(syntax, args);
    static_cast<CommandLineOutcome&>(result) =
        outcome_of(syntax, read, std::string("rivo-stats ") + RIVO_VERSION);
    if (!result.run) return result;
    result.run = false;  // until the options are checked together
    result.options.logs = read.operands;
    if (std::string wrong = check_together(result.options, json, csv); !wrong.empty()) {
        result.exit_status = kUsageStatus;
        result.error = wrong;
        return result;
    }
    if (json) result.options.format = Format::json;
    if (csv) result.options.format = Format::csv;
    result.run = true;
    return result;
}

}  // namespace rivo::stats
