#include "notify/journal_lines.hpp"

namespace rivo::notify {

std::string event_line(const analysis::Event& event) {
    return "rivo-monitor: " + event.name + ": " + event.message;
}

}  // namespace rivo::notify
