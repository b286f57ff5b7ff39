#include "platform/serial/line_mark_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivo {
namespace {

struct MarkCase {
    std::string raw;
    std::string bytes;        // decoded
    std::string line_errors;  // 'E' under each byte that had one, '.' otherwise
};

TEST(LineMarkDecoder, UndoesTheDriversMarksForErrorsBreaksAndDoubledFF) {
    const std::vector<MarkCase> cases = {
        {"abc", "abc", "..."},
        {std::string("a\xff\xff"
                     "b",
                     4),
         "a\xff"
         "b",
         "..."},
        {std::string("a\xff\x00q", 4), "aq", ".E"},                      // framing error on 'q'
        {std::string("\xff\x00\x00z", 4), std::string("\0z", 2), "E."},  // break
        {std::string("\xff"
                     "b",
                     2),
         "\xff"
         "b",
         ".."},  // not a mark: both kept
    };
    for (const MarkCase& c : cases) {
        LineMarkDecoder decoder;
        std::string bytes;
        std::string errors;
        for (unsigned char raw : c.raw) {
            decoder.feed(raw, [&](unsigned char byte, bool line_error) {
                bytes.push_back(static_cast<char>(byte));
                errors.push_back(line_error ? 'E' : '.');
            });
        }
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(errors, c.line_errors);
    }
}

}  // namespace
}  // namespace rivo
