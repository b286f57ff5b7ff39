#pragma once

#include <span>
#include <string>
#include <string_view>

#include "http/http_route.hpp"

// The web view's own files (web/pages: the pages, their scripts and styles), as built into
// the program.
namespace rivo::web {

struct PageFile {
    std::string_view name;  // the file's name, "history.js"
    std::string_view text;
};

std::span<const PageFile> page_files();  // every one, in no particular order

// The text of the file of that name; fails (std::logic_error) when there is none, which is a
// fault of the build, not of a request.
std::string_view page_file(std::string_view name);

// The type an answer gives the file, from its name's ending.
const char* page_file_type(std::string_view name);

// A route that answers one of the files as built in (a page with its security policy, which
// lets it run only its own scripts and reach only this server), never cached unchecked.
http::HttpRoute page_route(std::string path, std::string_view file);

}  // namespace rivo::web
