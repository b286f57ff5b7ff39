#pragma once

#include <string>

namespace rivo {

// Why a file cannot be read, for a message naming it: "No such file or directory",
// "Permission denied", "a folder, not a file"; empty when it can be opened for reading.
std::string why_unreadable(const std::string& path);

}  // namespace rivo
