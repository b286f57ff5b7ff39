#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_reader.hpp"

namespace rivo::stats {

// Hands each chunk of the file's bytes to feed, plain or gzip-compressed alike ("-" is
// standard input). Returns one line naming the file when it cannot be read or is cut short
// (empty when it read to its end, or to where `done` said it need read no more). `what` is
// what the file should be ("a data log", "a counter file"), for the message when it is a
// device.
std::string read_file(const std::string& path, const std::function<void(std::string_view)>& feed,
                      const char* what = "a data log", const std::function<bool()>& done = {});

// Reads each data log in turn into the reader, plain or gzip-compressed alike ("-" is standard
// input). Returns one line naming the first file that cannot be read, is cut short or is not a
// data log (empty when every file read); an empty file is only noted in `notes`. A file whose
// first line is neither a header row of ours nor a row is refused there, unread beyond. A large
// plain log is read on up to `workers` threads, to the same outcome.
// `reading` is told each file's name as it is begun.
std::string read_logs(const std::vector<std::string>& paths, analysis::LogReader& reader,
                      std::vector<std::string>& notes, unsigned workers = 1,
                      const std::function<void(const std::string&)>& reading = {});

}  // namespace rivo::stats
