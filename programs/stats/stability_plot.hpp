#pragma once

#include <string>

#include "analysis/stability.hpp"

namespace rivo::stats {

// The sigma-tau plot of the document's deviation table: ADEV, MDEV, HDEV and TOTDEV against
// tau, log-log, each point with its 68 % interval as a bar, the noise identified at each tau
// along the bottom ("?" where it was assumed). Drawn into path, PNG or SVG by its end; returns
// "" or one line saying why the file was not written.
std::string draw_stability_plot(const analysis::StabilityDocument& document,
                                const std::string& path);

}  // namespace rivo::stats
