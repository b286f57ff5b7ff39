#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/clock.hpp"
#include "host/console.hpp"
#include "platform/window/present_pacer.hpp"
#include "platform/window/screen_pixels.hpp"
#include "platform/system/stop_signals.hpp"
#include "platform/window/x11_picture_sender.hpp"
#include "screen/screen.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct SDL_Keysym;

namespace rivo {

// The window and the keyboard over SDL2. The 640x480 picture is shown at the largest whole
// scale that fits the desktop and keeps square pixels, at whole scales, when the window is
// resized. Keys come out as the key poll's texts: characters as typed (the keyboard layout
// decides "s" or "S"), ESC, Enter and Backspace as their control characters, and keys without
// a character as a 0 byte and the PC scan code. A key held with Alt, Ctrl or Super types
// nothing: it is a key with an extended code (Alt+S is 0 and 31, as on the PC), and what SDL
// sends as its text is dropped.
class SdlConsole : public Console {
  public:
    static constexpr const char* kWindowTitle = "rivo - receiver status monitor";

    SdlConsole() = default;
    // Paces presents by this clock's steady time instead of SDL's counter.
    explicit SdlConsole(Clock& clock) : clock_(&clock) {}
    // A line for standard error after the reason when there is no display: what the program
    // offers instead (rivo-monitor names its --headless).
    void set_no_display_hint(std::string hint) { no_display_hint_ = std::move(hint); }
    ~SdlConsole() override;
    SdlConsole(const SdlConsole&) = delete;
    SdlConsole& operator=(const SdlConsole&) = delete;

    // Fails with "No display" (SDL's reason goes to standard error) when no window system
    // answers. Unless SDL_VIDEODRIVER names a driver, only drivers that show a window on a
    // screen count, never one that draws into memory.
    void open_graphics() override;
    // Shows what changed since the last present, at most 60 times a second. On X11 the pixels
    // are sent without waiting for the display; elsewhere SDL sends them.
    void present(const Screen& screen) override;
    // On X11 sleeps in poll() on the display connection and an eventfd that wake() writes, and
    // asks SDL for events only when the connection has some: SDL's own wait reads the
    // connection a dozen times each time round (measured: as many wake-ups, and a fifth to a
    // quarter more processor for the whole monitor). Under other drivers it waits in SDL's own
    // wait, which wake() ends with an event of our own. Without a window it only sleeps.
    void wait_for_event(double timeout_s) override;
    void wake() override;
    std::string poll_key() override;
    // As of the last look at the window's events; on X11 also at once after SIGINT or SIGTERM.
    bool close_requested() override;
    void discard_keys() override;
    void restore() override;

    bool is_open() const { return window_ != nullptr; }
    int scale() const { return scale_; }  // the window's first whole scale

  private:
    void pump_events();
    void wait_on_display(int timeout_ms);
    void take_event(const SDL_Event& event);
    void take_key(const SDL_Keysym& key);
    void take_text(const char* utf8);
    double seconds_now() const;
    std::optional<PixelRect> update_picture(const Screen& screen);
    void show(const Screen& screen, std::optional<PixelRect> changed);
    bool paint_on_surface(const Screen& screen, const PixelRect& rect, int scale, int left, int top,
                          SDL_Surface* target);
    bool send_by_x11(SDL_Surface* target, bool whole, const PixelRect& changed, int scale, int left,
                     int top);

    Clock* clock_ = nullptr;
    std::string no_display_hint_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* picture_ = nullptr;  // argb_ as a surface to blit from
    bool sdl_started_ = false;
    int scale_ = 1;
    std::vector<std::uint8_t> shown_indices_;  // the palette indices last shown
    std::vector<RowSpan> changed_rows_;        // by the last update_picture()
    std::vector<std::uint32_t> argb_;  // where a surface SDL converts for us is painted from
    std::array<std::uint32_t, 16> shown_palette_{};
    const Screen* shown_screen_ = nullptr;
    std::uint64_t shown_change_count_ = 0;    // the screen's change count at that present
    const Screen* offered_screen_ = nullptr;  // the screen last given to present()
    PresentPacer pacer_;
    SDL_Surface* shown_target_ = nullptr;  // the window surface last drawn on
    int shown_scale_ = 0;
    bool whole_window_due_ = true;
    std::deque<std::string> keys_;
    bool close_requested_ = false;
    bool extending_held_ = false;  // Alt, Ctrl or Super, as of the last key event
    void* x11_display_ = nullptr;  // the window's X11 Display, when it has one
    int x11_fd_ = -1;              // its connection
    int wake_fd_ = -1;  // an eventfd: wake() and the stop signals write it, the X11 wait polls it
    std::unique_ptr<StopSignals> stop_signals_;     // on X11, while the window is open
    std::unique_ptr<X11PictureSender> x11_sender_;  // on X11, while the window is open
    void* x11_sent_pixels_ = nullptr;               // the surface pixels it was bound to
    std::atomic<bool> wake_by_fd_{false};
    bool flush_due_ = true;         // events were taken since the last wait: flush before sleeping
    std::uint32_t wake_event_ = 0;  // our event type, registered with SDL
    std::atomic<bool> wakes_taken_{false};  // SDL is up to take wake events
    std::atomic<bool> wake_posted_{false};  // one wake event is on its way: no need for more
};

// What the window system reports, pushed onto SDL's event queue as it would arrive: drives the
// console's key and window handling under SDL's dummy video driver, with no display (the
// tests). Keys are named as SDL names them ("S", "Escape", "Keypad Enter", "Left Alt"). Each
// returns false when the name is unknown or SDL refuses the event.
namespace window_system {
enum Modifier : unsigned {
    kShift = 1,
    kCapsLock = 2,
    kLeftAlt = 4,
    kRightAlt = 8,
    kCtrl = 16,
    kSuper = 32,
};
bool push_key(bool down, const char* key_name, unsigned modifiers = 0);
bool push_text(const char* utf8);
bool push_window_close();
bool push_quit();
}  // namespace window_system

}  // namespace rivo
