#pragma once

#include <string>
#include <vector>

// The simulator's record of the bytes it received ("SECONDS HEX" a line), cut into the
// commands the monitor sent: each ends with its carriage return.
namespace rivo::testing {

struct RecordedCommand {
    std::string text;         // the bytes before the carriage return
    double first_s = 0;       // when its first byte (or the carriage return) arrived
    double end_s = 0;         // when the carriage return arrived; < 0 while still incomplete
    double widest_gap_s = 0;  // the longest pause between two of its bytes, CR included
};

struct ByteRecordSummary {
    std::vector<RecordedCommand> commands;  // the last one may be incomplete
    std::vector<double> line_feeds_s;       // every line feed received (there should be none)
};

// Reads the record at path; throws std::runtime_error naming the file and line of a bad entry.
ByteRecordSummary read_byte_record(const std::string& path);

// Printable form of a command: bytes outside 32-126 as \xHH.
std::string printable(const std::string& bytes);

}  // namespace rivo::testing
