#include "web/page_files.hpp"

#include <memory>
#include <stdexcept>
#include <string>

namespace rivo::web {

namespace {

// The pages run their own script and the library's, all from this monitor.
constexpr const char* kPageSecurity =
    "default-src 'none'; img-src 'self' data:; connect-src 'self'; style-src 'self' "
    "'unsafe-inline'; script-src 'self' 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace

// A page, script or style of the pages' own, as built in; the pages in it name the others by
// their route.
http::HttpRoute page_route(std::string path, std::string_view file) {
    const auto text = std::make_shared<const std::string>(page_file(file));
    const char* type = page_file_type(file);
    const bool html = file.ends_with(".html");
    return {std::move(path), [text, type, html](const http::HttpRequest&) {
                http::HttpResponse response;
                response.body = text;
                response.content_type = type;
                if (html) response.fields.emplace_back("Content-Security-Policy", kPageSecurity);
                // A new build's page never runs an older build's script from a cache.
                response.fields.emplace_back("Cache-Control", "no-cache");
                return response;
            }};
}

std::string_view page_file(std::string_view name) {
    for (const PageFile& file : page_files()) {
        if (file.name == name) return file.text;
    }
    throw std::logic_error("no page file " + std::string(name) + " was built in");
}

const char* page_file_type(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace rivo::web
