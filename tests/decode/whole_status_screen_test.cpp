#include "decode/whole_status_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

const std::string kScreen = testing::StatusScreenText().buffer_text();
constexpr std::size_t kWhole = 24 * 79;

// A whole screen is its 24 lines, each ending in a carriage return at its place; what follows
// it (the prompt, the next command's echo) does not matter.
TEST(WholeStatusScreen, TwentyFourLinesEndingInCarriageReturnsAreOne) {
    ASSERT_GE(kScreen.size(), kWhole);
    EXPECT_TRUE(holds_whole_status_screen(kScreen));
    EXPECT_TRUE(holds_whole_status_screen(kScreen.substr(0, kWhole)));
    EXPECT_TRUE(holds_whole_status_screen(kScreen.substr(0, kWhole) + "scpi>\r:DIAG"));
}

// Long enough is not whole: a reply cut by a hang-up and joined with the start of the next
// screen reaches every field with the screen shifted.
TEST(WholeStatusScreen, ACutOrShiftedReplyIsNone) {
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"empty", ""},
        {"last line end missing", kScreen.substr(0, kWhole - 1)},
        {"reaching the last field only", kScreen.substr(0, 79 * 23 + 26)},
        {"cut in line 12 and joined with a whole screen",
         kScreen.substr(0, 79 * 11 + 40) + kScreen},
        {"a character lost in line 3",
         kScreen.substr(0, 79 * 2 + 10) + kScreen.substr(79 * 2 + 11)},
        {"a carriage return inside a line",
         kScreen.substr(0, 79 * 5 + 3) + "\r" + kScreen.substr(79 * 5 + 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(holds_whole_status_screen(c.reply));
    }
}

}  // namespace
}  // namespace rivo
