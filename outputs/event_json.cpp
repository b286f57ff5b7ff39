#include "outputs/event_json.hpp"

#include "base/session_text.hpp"
#include "base/text_escape.hpp"

namespace rivo::outputs {

namespace {

// Whether text is a number as JSON's grammar has it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(const std::string& text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (digits() == 0) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

}  // namespace

std::string event_json(const analysis::Event& event) {
    std::string j = "{\"time\":" + json_string(session::utc_iso8601(event.host_utc_s));
    j += ",\"report\":" + std::to_string(event.report);
    j += ",\"event\":" + json_string(event.name);
    j += ",\"priority\":" + std::to_string(event.priority);
    j += ",\"message\":" + json_string(event.message);
    for (const analysis::Event::Figure& figure : event.figures) {
        j += "," + json_string(figure.name) + ":";
        // A figure's text is a number when the detector says so; one that is not a JSON
        // number (nan, inf, empty) is written as null rather than break the line.
        j += figure.is_number ? (is_json_number(figure.text) ? figure.text : "null")
                              : json_string(figure.text);
    }
    j += "}";
    return j;
}

}  // namespace rivo::outputs
