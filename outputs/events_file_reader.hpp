#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/event.hpp"

namespace rivo::outputs {

// One line of an events file, or a monitor's event message, read back (the object event_json
// writes): the event as it was told, its receiver and figures' texts as written, every byte of
// its texts as the writer escaped them; nothing for a text that is not one (cut short by a
// full disk, or written by something else).
std::optional<analysis::Event> read_event_line(std::string_view line);

// The events a past run wrote to the events file at path, oldest first, from at most its last
// most_bytes (a line cut at that start is skipped) and none before since_utc_s. Nothing when
// path is not a regular file: a FIFO would wait for data that never comes.
std::vector<analysis::Event> read_events_file(const std::string& path, double since_utc_s,
                                              std::size_t most_bytes = 16u << 20);

}  // namespace rivo::outputs
