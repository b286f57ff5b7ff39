/*
 * Pins how slice, last_chars and contains treat the edges of a text, mostly by tables of input and
 * expected result. Requests that reach outside the text are cut down to what exists, and zero
 * bytes count like any others.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"

namespace rivo {
namespace {

using namespace std::string_literals;

// Positions count from 1, so position 2 of "ABCDEFG" is the B.
struct SliceCase {
    std::string text;
    long long position;
    long long length;
    std::string expected;
};

TEST(TextSlice, CutsWhatLiesInsideTheTextAndNeverFails) {
    // Position 0 acts as 1 without shortening the length: 0 with length 2 gives "AB". The values
    // of 2^62 must be clipped, not narrowed to a smaller integer.
    const SliceCase cases[] = {
        {"ABCDEFG", 2, 6, "BCDEFG"},   {"ABCDEFG", 5, 6, "EFG"},    {"ABCDEFG", 9, 1, ""},
        {"ABCDEFG", 7, 1, "G"},        {"ABCDEFG", 8, 3, ""},       {"ABCDEFG", 1, 7, "ABCDEFG"},
        {"ABCDEFG", 0, 2, "AB"},       {"ABCDEFG", 3, 0, ""},       {"", 1, 1, ""},
        {"a\0\xff"s, 2, 2, "\0\xff"s}, {"ABC", 2, 1LL << 62, "BC"}, {"ABC", 1LL << 62, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slice(c.text, c.position, c.length), c.expected)
            << "at " << c.position << " length " << c.length;
    }
}

TEST(TextLastChars, GivesTheTailOrTheWholeShorterText) {
    const struct {
        std::string text;
        long long count;
        std::string expected;
    } cases[] = {
        {"ABCDEFG", 3, "EFG"}, {"AB", 5, "AB"}, {"AB", 2, "AB"}, {"", 1, ""}, {"ABC", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(last_chars(c.text, c.count), c.expected) << c.count;
}

TEST(TextContains, FindsThePatternAnywhereComparingBytesExactly) {
    EXPECT_TRUE(contains("\r\n:SYST:STAT?scpi>  ", "scpi>"));
    EXPECT_TRUE(contains("scpi>", "scpi>"));
    // The s suffix keeps the zero bytes; as a plain C string this pattern would be empty.
    EXPECT_TRUE(contains("xx\0scpi>"s, "\0scpi"s));
    EXPECT_FALSE(contains("\r\n:SYST:STAT?SCPI>  ", "scpi>"));
    EXPECT_FALSE(contains("scpi", "scpi>"));
    EXPECT_FALSE(contains("", "scpi>"));
}

}  // namespace
}  // namespace rivo
