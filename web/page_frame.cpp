/*
 * Builds the title text and the link bar as plain strings, without state; an empty receiver drops
 * its separating comma too.
 */
#include "web/page_frame.hpp"

namespace rivo::web {

std::string page_title(std::string_view page, const std::string& receiver) {
    return "rivo-monitor: " + std::string(page) + (receiver.empty() ? "" : ", " + receiver);
}

std::string page_links() {
    return "<nav><a href=\"/\">Status</a> <a href=\"/history\">History</a> <a "
           "href=\"/stability\">Stability</a> <a href=\"/events\">Events</a></nav>\n";
}

}  // namespace rivo::web
