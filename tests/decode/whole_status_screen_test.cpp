#include "decode/whole_status_screen.hpp"

#include <gtest/gtest.h>

#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

// A reply holds a whole status screen when it reaches the end of the last field read: the 25
// characters of status line 24 the panel prints (columns 2 to 26).
TEST(WholeStatusScreen, AReplyReachingTheLastFieldReadHoldsOne) {
    const std::string screen = testing::StatusScreenText().buffer_text();
    const std::size_t last = 79 * 23 + 26;
    ASSERT_GT(screen.size(), last);
    EXPECT_TRUE(holds_whole_status_screen(screen));
    EXPECT_TRUE(holds_whole_status_screen(screen.substr(0, last)));
    EXPECT_FALSE(holds_whole_status_screen(screen.substr(0, last - 1)));
    EXPECT_FALSE(holds_whole_status_screen(""));
}

}  // namespace
}  // namespace rivo
