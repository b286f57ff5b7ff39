#pragma once

#include <string>
#include <string_view>

// Text from the serial line is data: any byte may come, none may end a string or start markup.
// Each byte stands for the character of the same number (the receiver speaks 8-bit text, never
// UTF-8), so the outputs are valid UTF-8 whatever the line carried.
namespace rivo {

// For HTML text and quoted attribute values: & < > " ' as references, bytes 128-255 as their
// character's reference, control bytes (and DEL) as U+FFFD, which HTML cannot hold as such.
std::string html_escape(std::string_view text);

// A JSON string literal, quotes included: " \ and control bytes escaped, bytes 127-255 as
// \u00XX, so every byte comes back out of a JSON reader as the character of its number.
std::string json_string(std::string_view text);
// The same, added to the end of `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace rivo
