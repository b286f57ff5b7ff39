#pragma once

#include <string>

#include "web/web_snapshot.hpp"

namespace rivo::web {

// The HTTP view's page: the picture at a whole scale with square, sharp pixels and the values
// beside it. Its script asks for /status.json every second and, when a new report is there,
// swaps in the new picture and values without reloading; without scripts the page reloads
// itself every few seconds. scale 1-8 fixes the picture's scale; 0 lets the script take the
// largest that fits the window (1 without scripts). Below them, links to the history and
// stability pages. Needs nothing from outside the monitor.
// receiver: the receiver's name for the title, empty when not known. Given live, a banner
// above the picture says when the receiver is not answering or the port is gone, and since
// when; the script keeps it true.
std::string status_page(const WebSnapshot& snapshot, bool port_open, int scale,
                        const std::string& receiver = "", const analysis::Liveness* live = nullptr);

// The page's scale from its "scale" query value: 1-8, or 0 (fit) for anything else.
int page_scale(const std::string& query_value);

}  // namespace rivo::web
