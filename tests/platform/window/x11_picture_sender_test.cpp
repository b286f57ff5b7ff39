/*
 * Sends pixels from memory to a real X window and reads them back from the server to see which
 * arrived. The fixture opens its own connection and window, which the sender shares; a test binds
 * a pixel buffer, sends rectangles of it, flushes, and then compares single pixels. Without a
 * suitable display the tests are skipped.
 */
#include "platform/window/x11_picture_sender.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace rivo {
namespace {

// A window of its own on the display the tests run under (Xvfb in the end-to-end runs);
// skipped without one.
class X11PictureSenderTest : public ::testing::Test {
  protected:
    // A skip here leaves the test body out, but TearDown still runs, so whatever has been made by
    // then must be recorded in the members.
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') GTEST_SKIP() << "no display";
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) GTEST_SKIP() << "the display does not answer";
        const int screen = DefaultScreen(display_);
        visual_ = DefaultVisual(display_, screen);
        // The tests write colours as 0xRRGGBB, which match the window's pixels only with this
        // depth and red mask.
        if (DefaultDepth(display_, screen) != 24 || visual_->red_mask != 0xFF0000) {
            GTEST_SKIP() << "not a 24-bit display";
        }
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, kWidth, kHeight,
                                      0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    void TearDown() override {
        // Null after a skip that came before the connection was opened; window_ is likewise 0 if
        // no window was made.
        if (display_ == nullptr) return;
        if (window_ != 0) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    // The window's pixel as the display holds it.
    std::uint32_t shown(int x, int y) {
        XSync(display_, False);
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        // Cannot equal a real result, which is masked to 24 bits below.
        if (image == nullptr) return 0xDEADBEEF;
        const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;
    Display* display_ = nullptr;
    Visual* visual_ = nullptr;
    Window window_ = 0;
};

TEST_F(X11PictureSenderTest, SendsTheRectanglesItIsGivenAndNoOtherPixels) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0x112233);
    X11PictureSender sender(display_, window_);
    // The row length is given in bytes: 64 pixels of 4 bytes are 256.
    ASSERT_TRUE(
        sender.bind(pixels.data(), kWidth, kHeight, kWidth * 4, 0xFF0000, 0x00FF00, 0x0000FF));
    sender.send(0, 0, kWidth, kHeight);
    sender.flush();
    EXPECT_EQ(shown(63, 31), 0x112233u);

    // Changed after bind and without binding again: send takes the buffer's present contents, so
    // the buffer has to stay alive while it is bound.
    pixels[5 * kWidth + 10] = 0xFF8000;   // sent
    pixels[20 * kWidth + 40] = 0x00FF00;  // not sent
    // Covers columns 8 to 11 and rows 4 to 5, so 10,5 is inside and 40,20 is not.
    sender.send(8, 4, 4, 2);
    // Only 4 columns and 2 rows remain from 60,30 to the window's edge.
    sender.send(60, 30, 100, 100);  // clipped to the pixels
    sender.flush();
    EXPECT_EQ(shown(10, 5), 0xFF8000u);
    EXPECT_EQ(shown(40, 20), 0x112233u) << "a pixel outside the rectangles sent";
}

TEST_F(X11PictureSenderTest, RefusesPixelsTheWindowCannotTake) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    X11PictureSender sender(display_, window_);
    EXPECT_FALSE(
        sender.bind(pixels.data(), kWidth, kHeight, kWidth * 4, 0x0000FF, 0x00FF00, 0xFF0000))
        << "red and blue the other way round";
    EXPECT_FALSE(sender.bound());
    EXPECT_FALSE(sender.bind(nullptr, kWidth, kHeight, kWidth * 4, 0xFF0000, 0x00FF00, 0xFF));
    EXPECT_FALSE(sender.bind(pixels.data(), 0, kHeight, kWidth * 4, 0xFF0000, 0x00FF00, 0xFF));
    sender.send(0, 0, kWidth, kHeight);  // unbound: nothing, and no failure
    sender.flush();
}

}  // namespace
}  // namespace rivo
