#pragma once

#include <string>

// Counts how often a file is opened, by anyone, while it watches: the end-to-end tests use it
// to tell whether the monitor opened its port. The path is followed through symlinks, so a
// watch on the simulator's link watches the pseudo-terminal behind it.
namespace rivo::testing {

// Prints "watching" (flushed) once the watch is in place, then after `seconds` "opens N".
// Returns false, with the reason on standard error, when the path cannot be watched.
bool count_opens(const std::string& path, double seconds);

}  // namespace rivo::testing
