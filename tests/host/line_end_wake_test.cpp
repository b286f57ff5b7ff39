#include "host/line_end_wake.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivo {
namespace {

// The line feeds at which a stream wakes, by their index in the stream.
std::vector<std::size_t> wakes(LineEndWake& rule, const std::string& stream) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (rule.feed(static_cast<unsigned char>(stream[i]))) at.push_back(i);
    }
    return at;
}

TEST(LineEndWake, WakesAtTheFirstLineFeedAfterAPromptOnly) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::size_t> wakes;
    };
    const std::vector<Case> cases = {
        {"reply lines without a prompt", "abc\r\ndef\r\n", {}},
        {"prompt, then the echo's line feed", "x\r\nscpi>:SYST\r\n", {14}},
        {"only the first line feed after it", "scpi>\r\n\r\n", {6}},
        {"the error prompt", "E-113>\r\n", {7}},
        {"a prompt split by a line feed, as the kept bytes join it", "sc\npi>\n", {6}},
        {"a prompt split across other bytes is none", "scp-i>\n", {}},
        {"each prompt wakes once", "scpi>\nscpi>\n", {5, 11}},
        {"bytes after the prompt do not undo it", "scpi>zzzzzzzzzzzzz\n", {18}},
        {"a prompt after many more bytes than it has", std::string(50, 'z') + "E-113>\n", {56}},
        {"a prompt after a wake and a long line", "scpi>\n" + std::string(47, '>') + "scpi>\n",
         {5, 58}},
    };
    for (const Case& c : cases) {
        LineEndWake rule({"scpi>", "E-113>"});
        EXPECT_EQ(wakes(rule, c.stream), c.wakes) << c.what;
    }
}

TEST(LineEndWake, ABytesTopBitKeepsItOutOfAPrompt) {
    LineEndWake rule({"scpi>"});
    EXPECT_TRUE(wakes(rule, std::string("scp") + static_cast<char>('i' | 0x80) + ">\n").empty());
    EXPECT_FALSE(rule.mark_pending());
    rule.feed('s');
    for (char c : std::string("cpi>")) rule.feed(static_cast<unsigned char>(c));
    EXPECT_TRUE(rule.mark_pending());
}

TEST(LineEndWake, WithoutMarksEveryLineFeedWakes) {
    LineEndWake rule;
    EXPECT_EQ(wakes(rule, "a\nb\n\n"), (std::vector<std::size_t>{1, 3, 4}));
}

}  // namespace
}  // namespace rivo
