#pragma once

#include <string>

#include "analysis/stability.hpp"

namespace rivo::stats {

// The tables a person reads: runs, deviations, holdover episodes, lock summary.
std::string stability_tables(const analysis::StabilityDocument& document);

// The deviation table as CSV, after one comment line saying what it measures.
std::string deviation_csv(const analysis::StabilityDocument& document);

}  // namespace rivo::stats
