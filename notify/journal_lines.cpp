#include "notify/journal_lines.hpp"

namespace rivo::notify {

std::string event_line(const analysis::Event& event, const std::string& program) {
    return program + ": " + event.name + ": " + event.message;
}

}  // namespace rivo::notify
