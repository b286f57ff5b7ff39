#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.hpp"

namespace rivo::stats {

enum class Format { table, json, csv };

// What the rivo-stats command line asks for.
struct StatsOptions {
    std::vector<std::string> logs;  // in the order given
    Format format = Format::table;
    std::vector<std::size_t> multiples;          // of tau0; empty: 1, 2, 4, 8, ...
    std::optional<std::size_t> run;              // counting from 1; none: the longest
    std::optional<double> from_utc_s, to_utc_s;  // host times, inclusive
};

// Run with the options, or end at once: text for standard output with status 0 (--help,
// --version), or one line for standard error with status 2.
struct StatsCommandLine : CommandLineOutcome {
    StatsOptions options;
};

StatsCommandLine parse_stats_options(const std::vector<std::string>& args);

}  // namespace rivo::stats
