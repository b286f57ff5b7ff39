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
    // The most readings (reports taken from the logs, or a counter's readings) read before the
    // run ends with status 1; none: default_max_readings().
    std::optional<long long> max_readings;
    // The plots to draw, PNG or SVG by the name's end.
    std::string plot_file, plot_phase_file;
};

// Run with the options, or end at once: text for standard output with status 0 (--help,
// --version), or one line for standard error with status 2.
struct StatsCommandLine : CommandLineOutcome {
    StatsOptions options;
};

StatsCommandLine parse_stats_options(const std::vector<std::string>& args);

// What a reading costs held, its phase sample and a share of the runs (a run is some 50 to
// 100 bytes), and the default limit: as many readings as half of this machine's memory holds
// at that cost (half of the address space, where a limit on it is lower), so that an endless
// or decompressing input ends with a message, not an abort; one whose every reading is a run
// of its own may exhaust memory first, which is said as such.
inline constexpr long long kBytesPerReading = 64;
long long default_max_readings();

}  // namespace rivo::stats
