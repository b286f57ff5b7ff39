#pragma once

#include <cstddef>
#include <string>

#include "analysis/log_reader.hpp"

namespace rivo::stats {

// Reads a large plain data log on several threads, each a stretch of its lines, with the
// same outcome as reading it in order: the reports handed on in order, the same counts and
// the same first unreadable row. Only a regular, uncompressed file of at least smallest_bytes
// bytes that begins with its header row and holds no other is split; the rest of any other
// file read this way is read in order. Returns false, having read nothing, for a file it does
// not take (too small, compressed, not a regular file, not mapped), which the caller reads
// as before; the reader has begun the file.
// The file is mapped a window at a time (window_bytes for each thread), so its pages never add
// up in memory, and one whose first line is refused is read no further.
inline constexpr long long kParallelFrom = 8 * 1024 * 1024;
inline constexpr std::size_t kWindowBytes = 4 * 1024 * 1024;
bool read_log_in_parallel(const std::string& path, analysis::LogReader& reader, unsigned workers,
                          long long smallest_bytes = kParallelFrom,
                          std::size_t window_bytes = kWindowBytes);

}  // namespace rivo::stats
