#include "host/platform/sdl_console.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/failure.hpp"
#include "host/screen.hpp"

namespace rivo {
namespace {

// SDL's display libraries (D-Bus, X11, the GL driver) keep allocations of their own for the
// life of the process, which the leak checker of a sanitizer build would count against the
// test. Each test therefore runs in a child process that leaves with _Exit, past the leak
// check: the exit status carries the verdict and standard error the reason.
[[noreturn]] void finish_child(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    std::fflush(stderr);
    std::_Exit(problem.empty() ? 0 : 1);
}

std::string open_without_display() {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":rivo-no-such-display", 1);
    SdlConsole console;
    std::string message;
    try {
        console.open_graphics();
    } catch (const Failure& failure) {
        message = failure.what();
    }
    if (message.rfind("No display: cannot open the monitor window (is DISPLAY set?)", 0) != 0) {
        return "unexpected failure: \"" + message + "\"";
    }
    if (console.is_open()) return "the console says it is open";
    if (!console.poll_key().empty()) return "a key came from nowhere";
    return {};
}

std::string open_present_and_restore() {
    SdlConsole console;
    console.open_graphics();
    if (!console.is_open() || console.scale() < 1) return "the window did not open";
    Screen screen;
    screen.print("rivo");
    console.present(screen);
    console.present(screen);  // nothing changed: nothing to do
    if (!console.poll_key().empty()) return "a key came from nowhere";
    if (console.close_requested()) return "close requested without asking";
    console.discard_keys();
    console.restore();
    if (console.is_open()) return "the window is still open";
    console.restore();  // twice is harmless
    return {};
}

TEST(SdlConsole, WithoutADisplayOpeningTheWindowFailsWithAClearMessage) {
    EXPECT_EXIT(finish_child(open_without_display()), ::testing::ExitedWithCode(0), "");
}

TEST(SdlConsole, OpensTheWindowPresentsAndGivesTheScreenBack) {
    const char* display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    EXPECT_EXIT(finish_child(open_present_and_restore()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rivo
