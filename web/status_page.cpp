#include "web/status_page.hpp"

#include "base/text_escape.hpp"
#include "screen/screen.hpp"
#include "web/page_files.hpp"
#include "web/page_frame.hpp"

namespace rivo::web {

namespace {

constexpr int kLargestScale = 8;
constexpr int kReloadWithoutScript_s = 5;

}  // namespace

int page_scale(const std::string& query_value) {
    if (query_value.size() != 1 || query_value[0] < '1' || query_value[0] > '0' + kLargestScale)
        return 0;
    return query_value[0] - '0';
}

std::string status_page(const WebSnapshot& snapshot, bool port_open, int scale,
                        const std::string& receiver) {
    const int shown_scale = scale > 0 ? scale : 1;
    const std::string report = std::to_string(snapshot.reports);
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>" + html_escape(page_title("status", receiver)) + "</title>\n";
    page += "<meta name=\"viewport\" content=\"width=device-width\">\n";
    page += "<noscript><meta http-equiv=\"refresh\" content=\"" +
            std::to_string(kReloadWithoutScript_s) + "\"></noscript>\n";
    // Its style and script (status.js: polls the status, and on a new report loads the new
    // picture beside the old one and swaps it in once complete, so it never flickers or shows
    // half an image) are inlined, so the page is one answer that needs nothing else.
    page +=
        "<style>\n" + std::string(page_file("status.css")) + "</style>\n</head>\n<body>\n<main>\n";
    page += "<img id=\"picture\" alt=\"the monitor's picture\" width=\"" +
            std::to_string(kScreenWidth * shown_scale) + "\" height=\"" +
            std::to_string(kScreenHeight * shown_scale) + "\" data-scale=\"" +
            std::to_string(scale) + "\" data-report=\"" + report + "\" data-port=\"" +
            (port_open ? "true" : "false") + "\"";
    if (snapshot.reports > 0) page += " src=\"/screen.png?report=" + report + "\"";
    page += ">\n<dl id=\"values\">\n" + values_html(snapshot, port_open) + "</dl>\n</main>\n";
    // The links every page has, in the same order.
    page += "<div id=\"more\">" + page_links() +
            "<noscript><p>The history and stability charts need JavaScript.</p></noscript></div>\n";
    page += "<script>\n" + std::string(page_file("status.js")) + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace rivo::web
