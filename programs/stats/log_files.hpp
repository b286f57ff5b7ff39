#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_reader.hpp"

namespace rivo::stats {

// Hands each chunk of the file's bytes to feed, plain or gzip-compressed alike ("-" is
// standard input). Returns one line naming the file when it cannot be read or is cut short
// (empty when it read to its end). `what` is what the file should be ("a data log", "a
// counter file"), for the message when it is a device.
std::string read_file(const std::string& path, const std::function<void(std::string_view)>& feed,
                      const char* what = "a data log");

// Reads each data log in turn into the reader, plain or gzip-compressed alike ("-" is standard
// input). Returns one line naming the first file that cannot be read, is cut short or is not a
// data log (empty when every file read); an empty file is only noted in `notes`. A large
// plain log is read on up to `workers` threads, to the same outcome.
std::string read_logs(const std::vector<std::string>& paths, analysis::LogReader& reader,
                      std::vector<std::string>& notes, unsigned workers = 1);

}  // namespace rivo::stats
