#pragma once

#include <string>
#include <string_view>

#include "base/text.hpp"

namespace rivo::testing {

// What the monitor's reply buffer holds for received bytes: everything but line feeds.
inline std::string without_line_feeds(std::string_view bytes) {
    std::string kept;
    for (char c : bytes) {
        if (c != '\n') kept.push_back(c);
    }
    return kept;
}

// The bytes after the first line feed: where the monitor's buffer starts for an answer,
// since the line feed ending the echo of a command empties it.
inline std::string after_echo(std::string_view reply) {
    const auto line_feed = reply.find('\n');
    return line_feed == std::string_view::npos ? std::string()
                                               : std::string(reply.substr(line_feed + 1));
}

// The 1PPS field as the monitor trims it: one trailing "n", then up to two trailing blanks.
inline std::string trimmed_pps(std::string field) {
    if (!field.empty() && field.back() == 'n') field.pop_back();
    for (int i = 0; i < 2; ++i) {
        if (!field.empty() && field.back() == ' ') field.pop_back();
    }
    return field;
}

}  // namespace rivo::testing
