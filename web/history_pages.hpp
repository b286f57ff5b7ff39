#pragma once

#include <string>

// The pages of the held history, drawn in the viewer's browser with the system's charting
// library (served by the monitor itself from where its package installs it): /history, the
// time charts, and /stability, the deviations, holdover episodes and lock summary.
namespace rivo::web {

const std::string& history_page();
const std::string& stability_page();

}  // namespace rivo::web
