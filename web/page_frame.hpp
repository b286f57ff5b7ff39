#pragma once

#include <string>
#include <string_view>

// What every page of the view shares (the static pages in web/pages write the same by hand).
namespace rivo::web {

// "rivo-monitor: PAGE", then the receiver's name when the monitor has one: "rivo-monitor:
// events, gps1".
std::string page_title(std::string_view page, const std::string& receiver);

// The links to every page, in one order, as the pages' <nav>.
std::string page_links();

}  // namespace rivo::web
