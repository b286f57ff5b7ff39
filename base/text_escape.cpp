#include "base/text_escape.hpp"

#include <cstdio>

namespace rivo {

namespace {

// snprintf returns the length it needed, not what it wrote, so a format's result must stay below
// 16 characters; the ones used here give 6.
void append_hex_reference(std::string& out, const char* format, unsigned value) {
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Ranges are tested on the unsigned value: where char is signed, 0xE9 is negative and
        // would pass for a control byte.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "&#xFFFD;";
                } else if (byte >= 0x80) {
                    append_hex_reference(out, "&#x%02X;", byte);
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

// What out already holds stays. text must not view out itself, since growing the string may move
// its characters.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    append_hex_reference(out, "\\u%04x", byte);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace rivo
