#include "platform/window/present_pacer.hpp"

#include <gtest/gtest.h>

#include "screen/screen.hpp"

namespace rivo {
namespace {

TEST(PresentPacer, PresentsOnlyChangesAndNoMoreThanOncePerInterval) {
    Screen screen;
    PresentPacer pacer(0.1);
    EXPECT_TRUE(pacer.due(&screen, 5, 0.0));  // the first picture
    pacer.presented(&screen, 5, 0.0);
    EXPECT_FALSE(pacer.due(&screen, 5, 1.0));  // nothing changed
    EXPECT_FALSE(pacer.changed(&screen, 5));
    EXPECT_FALSE(pacer.due(&screen, 6, 0.05));  // changed, but too soon
    EXPECT_TRUE(pacer.changed(&screen, 6));     // so a wait ends when it is due
    EXPECT_DOUBLE_EQ(pacer.due_at_s(), 0.1);
    EXPECT_TRUE(pacer.due(&screen, 6, 0.1));  // the pending change, once the interval is over
    pacer.presented(&screen, 6, 0.1);
    pacer.redraw_needed();
    EXPECT_TRUE(pacer.changed(&screen, 6));
    EXPECT_TRUE(pacer.due(&screen, 6, 0.3));  // the window lost its picture
    pacer.presented(&screen, 6, 0.3);
    Screen other;
    EXPECT_TRUE(pacer.due(&other, 6, 0.5));  // another screen with the same count
}

}  // namespace
}  // namespace rivo
