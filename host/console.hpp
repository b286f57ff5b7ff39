#pragma once

#include <string>

namespace rivo {

class Screen;

// The window and the keyboard. The real console is an SDL2 window; tests use scripted keys.
class Console {
  public:
    virtual ~Console() = default;

    // Switches to the graphics screen: opens the 640x480 window. Fails with a clear message
    // when no display can be opened.
    virtual void open_graphics() = 0;

    // Shows the screen when it changed since the last present, at most about 60 times a
    // second; cheap when nothing changed. Called from every check point and every wait.
    virtual void present(const Screen& screen) = 0;

    // The monitor's one wait: gives the processor away until a key or window event comes,
    // wake() is called, or timeout_s has passed, whichever is first. A change the last present
    // held back (too soon after the one before) ends the wait when it is due, so that the
    // caller's next present shows it.
    virtual void wait_for_event(double timeout_s) = 0;

    // Ends the wait under way, or the next one when none is. Safe from any thread: the serial
    // line's reader calls it when received bytes want the main loop.
    virtual void wake() = 0;

    // Never waits: "" when no key is waiting, else the key's character (ESC is "\x1b"), or two
    // characters, a 0 byte and the scan code, for keys without one.
    virtual std::string poll_key() = 0;

    // True once the user asked to close the window; the program then ends as after ESC.
    virtual bool close_requested() = 0;

    // Drops keys typed so far (the fatal report does this before it waits).
    virtual void discard_keys() = 0;

    // Gives the screen back: closes the window.
    virtual void restore() = 0;

    // Whether open_graphics puts the picture in front of someone who can press a key. A
    // console without one (headless) shows no fatal report and never waits for a key.
    virtual bool has_window() const { return true; }
};

}  // namespace rivo
