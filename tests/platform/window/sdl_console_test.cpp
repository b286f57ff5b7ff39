#include "platform/window/sdl_console.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.hpp"
#include "screen/screen.hpp"
#include "tests/support/named_cases.hpp"

namespace rivo {
namespace {

// SDL's display libraries keep allocations of their own for the life of the process, which
// the leak checker of a sanitizer build would count against the test, and SDL's state is
// global. Each test therefore runs in a child process that leaves with _Exit, past the leak
// check: the exit status carries the verdict and standard error the reason.
[[noreturn]] void finish_child(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    std::fflush(stderr);
    std::_Exit(problem.empty() ? 0 : 1);
}

void expect_in_child(const std::function<std::string()>& check) {
    EXPECT_EXIT(finish_child(check()), ::testing::ExitedWithCode(0), "");
}

std::string printable(const std::string& key) {
    std::string out;
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            out.push_back(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

// SDL's dummy video driver: a window without a display, so the console's event handling runs
// in every test run. Events pushed onto SDL's queue come out as they would from a window.
void use_dummy_driver() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

using namespace window_system;

// What the user does, as the window system reports it.
struct Typing {
    struct Event {
        enum Kind { kKeyDown, kKeyUp, kText } kind;
        const char* what;  // the key's name or the text
        unsigned modifiers;
    };
    std::vector<Event> events;

    // A key pressed and let go with these modifiers held, and the text SDL makes of it.
    Typing& key(const char* name, unsigned modifiers = 0, const char* typed = nullptr) {
        events.push_back({Event::kKeyDown, name, modifiers});
        if (typed != nullptr) text(typed);
        events.push_back({Event::kKeyUp, name, modifiers});
        return *this;
    }
    Typing& text(const char* utf8) {
        events.push_back({Event::kText, utf8, 0});
        return *this;
    }
    // A modifier key alone going down (the modifiers then include it) or up (then lack it).
    Typing& modifier(bool down, const char* name, unsigned modifiers) {
        events.push_back({down ? Event::kKeyDown : Event::kKeyUp, name, modifiers});
        return *this;
    }
};

// Pushes the events into an open console and collects what its key poll returns.
std::string keys_from(SdlConsole& console, const Typing& typing, std::vector<std::string>& keys) {
    for (const Typing::Event& event : typing.events) {
        const bool pushed =
            event.kind == Typing::Event::kText
                ? push_text(event.what)
                : push_key(event.kind == Typing::Event::kKeyDown, event.what, event.modifiers);
        if (!pushed) return std::string("cannot push the event of ") + event.what;
    }
    for (std::string key = console.poll_key(); !key.empty(); key = console.poll_key()) {
        keys.push_back(key);
    }
    return {};
}

struct KeyCase {
    const char* name;
    Typing typing;
    std::vector<std::string> keys;  // what the key poll returns, in order
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kAltS = std::string("\0\x1f", 2);  // scan code 31
const std::string kF1 = std::string("\0;", 2);       // scan code 59

const KeyCase kKeyCases[] = {
    {"escape", Typing().key("Escape"), {"\x1b"}},
    {"enter_and_keypad_enter", Typing().key("Return").key("Keypad Enter"), {"\r", "\r"}},
    {"backspace", Typing().key("Backspace"), {"\b"}},
    {"letter_as_typed", Typing().key("S", 0, "s"), {"s"}},
    {"shift_or_caps_lock_as_typed",
     Typing().key("S", kShift, "S").key("3", kCapsLock, "3"),
     {"S", "3"}},
    {"latin1_text_as_its_bytes", Typing().text("a\xc3\xa9\xc3\xbf"), {"a", "\xe9", "\xff"}},
    {"text_beyond_latin1_left_out",
     Typing().text("\xe2\x82\xac"
                   "b\xf0\x9f\x98\x80"
                   "c"),
     {"b", "c"}},
    {"function_key_as_its_scan_code", Typing().key("F1"), {kF1}},
    {"alt_letter_is_extended", Typing().key("S", kLeftAlt, "s"), {kAltS}},
    {"right_alt_letter_is_extended", Typing().key("S", kRightAlt, "s"), {kAltS}},
    {"ctrl_letter_is_extended", Typing().key("S", kCtrl, "s"), {kAltS}},
    {"super_letter_is_extended", Typing().key("S", kSuper, "s"), {kAltS}},
    {"alt_digits_are_extended",
     Typing().key("1", kLeftAlt, "1").key("0", kLeftAlt, "0"),
     {std::string("\0\x78", 2), std::string("\0\x81", 2)}},
    {"modified_editing_keys_do_nothing",
     Typing().key("Escape", kCtrl).key("Return", kLeftAlt).key("Backspace", kSuper),
     {}},
    // The text of a key comes after its key-down event; letting Alt go makes text count again.
    {"text_counts_again_once_alt_is_up",
     Typing()
         .modifier(true, "Left Alt", kLeftAlt)
         .key("S", kLeftAlt, "s")
         .modifier(false, "Left Alt", 0)
         .key("S", 0, "s"),
     {kAltS, "s"}},
};

class SdlConsoleKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlConsoleKeys, ComeOutAsTheKeyPollsTexts) {
    const KeyCase& c = GetParam();
    expect_in_child([&]() -> std::string {
        use_dummy_driver();
        SdlConsole console;
        console.open_graphics();
        std::vector<std::string> keys;
        if (std::string problem = keys_from(console, c.typing, keys); !problem.empty()) {
            return problem;
        }
        if (keys == c.keys) return {};
        std::string got;
        for (const std::string& key : keys) got += " \"" + printable(key) + "\"";
        return "keys came out as:" + (got.empty() ? std::string(" none") : got);
    });
}

INSTANTIATE_TEST_SUITE_P(Typed, SdlConsoleKeys, ::testing::ValuesIn(kKeyCases),
                         testing::CaseName());

TEST(SdlConsole, ClosingTheWindowOrQuittingIsSeenAtTheNextLookAtEvents) {
    for (const bool window_close : {true, false}) {
        expect_in_child([&]() -> std::string {
            use_dummy_driver();
            SdlConsole console;
            console.open_graphics();
            if (!console.poll_key().empty() || console.close_requested()) {
                return "a key or a close request came from nowhere";
            }
            if (!(window_close ? push_window_close() : push_quit())) return "cannot push";
            if (!console.poll_key().empty()) return "closing gave a key";
            if (!console.close_requested()) return "the close request was not seen";
            return {};
        });
    }
}

// The one wait ends for a wake from another thread (also one that came before it), and for a
// window event; the timeouts are far longer than any of this takes, so only a wait that missed
// its end would reach them.
std::string wait_ends_for_wakes_and_window_events() {
    SdlConsole console;
    console.open_graphics();
    using Steady = std::chrono::steady_clock;
    const auto waited_s = [&] {
        const auto start = Steady::now();
        console.wait_for_event(60);
        return std::chrono::duration<double>(Steady::now() - start).count();
    };
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        console.wake();
    });
    const double woken_s = waited_s();
    waker.join();
    if (woken_s > 30) return "a wake from another thread did not end the wait";
    console.wake();
    if (waited_s() > 30) return "a wake before the wait did not end it";
    if (!push_window_close()) return "cannot push";
    if (waited_s() > 30) return "closing the window did not end the wait";
    if (!console.close_requested()) return "the wait did not take the close request";
    return {};
}

TEST(SdlConsole, TheWaitEndsForAWakeFromAnyThreadAndForAWindowEvent) {
    expect_in_child([] {
        use_dummy_driver();
        return wait_ends_for_wakes_and_window_events();
    });
}

// On a display the wait sleeps on the window system's connection instead.
TEST(SdlConsole, OnADisplayTheWaitEndsForAWakeAndForAWindowEventToo) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    expect_in_child(wait_ends_for_wakes_and_window_events);
}

TEST(SdlConsole, DiscardingKeysDropsWhatWasTypedSoFar) {
    expect_in_child([]() -> std::string {
        use_dummy_driver();
        SdlConsole console;
        console.open_graphics();
        if (!push_text("abc")) return "cannot push";
        console.discard_keys();
        if (!console.poll_key().empty()) return "a key typed before the discard came out";
        return {};
    });
}

TEST(SdlConsole, OpensTheWindowPresentsAndGivesTheScreenBack) {
    expect_in_child([]() -> std::string {
        use_dummy_driver();
        SdlConsole console;
        console.open_graphics();
        if (!console.is_open() || console.scale() < 1) return "the window did not open";
        Screen screen;
        screen.print("rivo");
        console.present(screen);
        console.present(screen);  // nothing changed: nothing to do
        console.restore();
        if (console.is_open()) return "the window is still open";
        console.restore();  // twice is harmless
        return {};
    });
}

// Without SDL_VIDEODRIVER (or with it empty) only a driver that shows a window on a screen may
// open: with no display to reach, opening fails rather than run on in a driver that draws into
// memory.
TEST(SdlConsole, WithoutADisplayOpeningFailsWithNoDisplay) {
    // A machine with a graphics device could open a window on its console instead.
    std::error_code ignored;
    if (std::filesystem::exists("/dev/dri", ignored)) GTEST_SKIP() << "a graphics device is here";
    const struct {
        const char* driver;   // SDL_VIDEODRIVER, or unset
        const char* display;  // DISPLAY, or unset
    } cases[] = {{nullptr, nullptr}, {nullptr, ":rivo-no-such-display"}, {"", nullptr}};
    for (const auto& c : cases) {
        expect_in_child([&c]() -> std::string {
            const auto put = [](const char* name, const char* value) {
                if (value == nullptr) {
                    unsetenv(name);
                } else {
                    setenv(name, value, 1);
                }
            };
            put("SDL_VIDEODRIVER", c.driver);
            put("DISPLAY", c.display);
            unsetenv("WAYLAND_DISPLAY");
            SdlConsole console;
            std::string message;
            try {
                console.open_graphics();
            } catch (const Failure& failure) {
                message = failure.what();
            }
            if (message != message::kNoDisplay) return "failure: \"" + message + "\"";
            if (console.is_open()) return "the console says it is open";
            if (!console.poll_key().empty()) return "a key came from nowhere";
            return {};
        });
    }
}

}  // namespace
}  // namespace rivo
