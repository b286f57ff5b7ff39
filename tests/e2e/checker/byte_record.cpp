#include "tests/e2e/checker/byte_record.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rivo::testing {

ByteRecordSummary read_byte_record(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the record " + path);
    ByteRecordSummary summary;
    RecordedCommand current;
    double last_s = -1;
    bool has_bytes = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        double time_s = 0;
        std::string hex;
        unsigned value = 0;
        if (!(fields >> time_s >> hex) || hex.size() != 2 ||
            std::sscanf(hex.c_str(), "%2x", &value) != 1) {
            // The simulator may be writing the last line just now: only that one may be cut.
            if (in.peek() == std::char_traits<char>::eof()) break;
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a record line");
        }
        const auto byte = static_cast<unsigned char>(value);
        if (!has_bytes) current.first_s = time_s;
        if (has_bytes) current.widest_gap_s = std::max(current.widest_gap_s, time_s - last_s);
        has_bytes = true;
        last_s = time_s;
        if (byte == '\n') {
            summary.line_feeds_s.push_back(time_s);
        } else if (byte == '\r') {
            current.end_s = time_s;
            summary.commands.push_back(current);
            current = RecordedCommand{};
            has_bytes = false;
        } else {
            current.text.push_back(static_cast<char>(byte));
        }
    }
    if (has_bytes) {
        current.end_s = -1;
        summary.commands.push_back(current);
    }
    return summary;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) {
            out.push_back(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace rivo::testing
