#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stability.hpp"

namespace rivo::stats {

// The narrow tables' widest line: a terminal of 100 columns shows them unwrapped.
inline constexpr std::size_t kNarrowColumns = 100;

// The tables a person reads: runs, deviations, holdover episodes, lock summary; narrow (within
// kNarrowColumns, the figures of each tau stacked) unless wide, which puts every figure of a
// tau on its line, with the 95 % intervals beside the 68 % ones.
std::string stability_tables(const analysis::StabilityDocument& document, bool wide = false);

// Whether the document has holdovers and a lock summary: a counter's data alone has none.
bool has_lock_history(const analysis::StabilityDocument& document);

// One table as CSV: one header line, then its rows, nothing else.
struct CsvTable {
    std::string_view name;  // as --csv names it, and its file's name under --csv-dir
    const char* what;
    bool of_lock;  // of the lock history, which a counter's data alone does not have
    std::string (*write)(const analysis::StabilityDocument&);
};
const std::vector<CsvTable>& csv_tables();
const CsvTable* find_csv_table(std::string_view name);  // nullptr for no such table
std::string csv_table_names();                           // "deviations, runs, ..."

}  // namespace rivo::stats
