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
    bool wide = false;      // the tables with every figure of a tau on one line
    std::string csv_table;  // with Format::csv: the one table printed (csv_tables() names them)
    std::string csv_dir;    // with Format::csv and no table: each table into DIR/NAME.csv
    std::vector<std::size_t> multiples;          // of tau0; empty: 1, 2, 4, 8, ...
    std::optional<std::size_t> run;              // counting from 1; none: the longest
    std::optional<double> from_utc_s, to_utc_s;  // host times, inclusive
    // A counter's data instead of the logs: the file, read as phase or as frequency, taken
    // every tau0_s; a phase reading is in units of unit_s seconds. The receiver's log beside
    // it marks its locked and holdover stretches.
    std::string counter_file;
    bool counter_frequency = false;
    std::optional<double> tau0_s;
    std::optional<double> unit_s;
    std::string with_log;
    // The plots to draw, PNG or SVG by the name's end.
    std::string plot_file, plot_phase_file;
};

// Run with the options, or end at once: text for standard output with status 0 (--help,
// --version), or one line for standard error with status 2.
struct StatsCommandLine : CommandLineOutcome {
    StatsOptions options;
};

StatsCommandLine parse_stats_options(const std::vector<std::string>& args);

}  // namespace rivo::stats
