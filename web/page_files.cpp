#include "web/page_files.hpp"

#include <stdexcept>
#include <string>

namespace rivo::web {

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
