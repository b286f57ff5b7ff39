#pragma once

#include <string>

#include "analysis/stability.hpp"

namespace rivo::stats {

// Every table the document has, as CSV, into folder/NAME.csv (the folder made when missing;
// a counter's data alone has no lock tables, so none are written). Each file is written whole
// under another name and then renamed, so a reader never finds half a table. Empty, or what
// went wrong, naming the file.
std::string write_csv_folder(const analysis::StabilityDocument& document,
                             const std::string& folder);

}  // namespace rivo::stats
