#include "notify/journal_lines.hpp"

namespace rivo::notify {

std::string event_line(const analysis::Event& event, const std::string& program) {
    return program + ": " + event.name + ": " + event.message;
}

std::string priority_line(int priority, const std::string& line, bool with_priority) {
    std::string out;
    if (with_priority && priority >= 0 && priority <= 7) {
        out = "<" + std::to_string(priority) + ">";
    }
    out += line;
    out += '\n';
    return out;
}

}  // namespace rivo::notify
