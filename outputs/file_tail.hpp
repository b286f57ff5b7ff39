#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rivo::outputs {

// What a program reads back of a file it wrote before (a data log's last rows, an events
// file's last events): the lines of the last most_bytes of the file at path, in order. When
// that cuts into the file, the cut first line is no line: it is skipped, and cut() is told
// before the first whole one. Only a regular file is read (a FIFO would wait for data that
// never comes); false when there is none to read.
bool read_last_lines(const std::string& path, std::size_t most_bytes,
                     const std::function<void(const std::string& line)>& line,
                     const std::function<void()>& cut = {});

}  // namespace rivo::outputs
