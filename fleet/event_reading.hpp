#pragma once

#include <optional>
#include <string_view>

#include "analysis/event.hpp"

namespace rivo::fleet {

// An event read back from the one object every way out writes (outputs/events_file: a
// monitor's event topic, an events file's line), receiver included; none when the text is
// not such an object (no event name or time).
std::optional<analysis::Event> read_event_json(std::string_view text);

}  // namespace rivo::fleet
