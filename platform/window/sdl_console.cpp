#include "platform/window/sdl_console.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "base/command_line.hpp"
#include "base/failure.hpp"
#include "host/trace.hpp"
#include "platform/system/standard_error_queue.hpp"
#include "platform/window/screen_pixels.hpp"
#include "screen/screen.hpp"

namespace rivo {

namespace {

constexpr int kBytesPerPixel = 4;
// The longest single wait; callers never ask for more than seconds.
constexpr double kLongestWait_s = 86400;

// Keys without a character, as the PC keyboard's scan codes.
std::optional<unsigned char> pc_scan_code(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_F1:
            return 59;
        case SDL_SCANCODE_F2:
            return 60;
        case SDL_SCANCODE_F3:
            return 61;
        case SDL_SCANCODE_F4:
            return 62;
        case SDL_SCANCODE_F5:
            return 63;
        case SDL_SCANCODE_F6:
            return 64;
        case SDL_SCANCODE_F7:
            return 65;
        case SDL_SCANCODE_F8:
            return 66;
        case SDL_SCANCODE_F9:
            return 67;
        case SDL_SCANCODE_F10:
            return 68;
        case SDL_SCANCODE_F11:
            return 133;
        case SDL_SCANCODE_F12:
            return 134;
        case SDL_SCANCODE_HOME:
            return 71;
        case SDL_SCANCODE_UP:
            return 72;
        case SDL_SCANCODE_PAGEUP:
            return 73;
        case SDL_SCANCODE_LEFT:
            return 75;
        case SDL_SCANCODE_RIGHT:
            return 77;
        case SDL_SCANCODE_END:
            return 79;
        case SDL_SCANCODE_DOWN:
            return 80;
        case SDL_SCANCODE_PAGEDOWN:
            return 81;
        case SDL_SCANCODE_INSERT:
            return 82;
        case SDL_SCANCODE_DELETE:
            return 83;
        default:
            return std::nullopt;
    }
}

// With Alt, Ctrl or Super held a key types no character: it is a key with an extended code. A
// letter gives its PC scan code and a digit the PC's code for Alt and that digit (120 for 1 up to
// 129 for 0), as a PC keyboard does with Alt.
constexpr Uint16 kExtendingModifiers = KMOD_ALT | KMOD_CTRL | KMOD_GUI;

std::optional<unsigned char> modified_scan_code(SDL_Scancode key) {
    // PC scan codes of the letters A to Z.
    constexpr std::array<unsigned char, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                        36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                        31, 20, 22, 47, 17, 45, 21, 44};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return kLetters[static_cast<std::size_t>(key - SDL_SCANCODE_A)];
    }
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) {
        return static_cast<unsigned char>(120 + (key - SDL_SCANCODE_1));
    }
    return pc_scan_code(key);
}

std::string extended_key(unsigned char code) {
    return std::string(1, '\0') + static_cast<char>(code);
}

// Keys whose character SDL does not send as text input.
std::optional<char> control_character(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return '\x1b';
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return '\r';
        case SDLK_BACKSPACE:
            return '\b';
        case SDLK_TAB:
            return '\t';
        default:
            return std::nullopt;
    }
}

// The video drivers that put a window on a screen. Left to itself SDL falls back past them to
// drivers that draw into memory (offscreen, dummy), and the monitor would then run, holding the
// port, with nothing to see and no way to end it but a signal. A driver named in
// SDL_VIDEODRIVER takes precedence over this list: the user chose it.
//
// Wayland is tried only where a compositor could be found: the Wayland library looks for its
// socket under XDG_RUNTIME_DIR and, where that is not set (a shell over SSH, a service),
// prints a complaint of its own on standard error before giving up.
std::string screen_video_drivers() {
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/';
    };
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const bool wayland_reachable = (socket != nullptr && *socket != '\0') ||
                                   absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR");
    return wayland_reachable ? "x11,wayland,kmsdrm" : "x11,kmsdrm";
}

// The picture's pixels are 0xAARRGGBB. A window surface of the same layout without alpha (the
// usual 24-bit X11 visual) takes them as they are: named so, a scaled blit is a plain stretch of
// rows instead of a conversion of every pixel.
Uint32 picture_format(const SDL_Surface* window_surface) {
    if (window_surface != nullptr && window_surface->format->format == SDL_PIXELFORMAT_RGB888) {
        return SDL_PIXELFORMAT_RGB888;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

// The largest whole scale at which the 640x480 picture fits the desktop's usable area.
int fitting_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
}

}  // namespace

SdlConsole::~SdlConsole() {
    restore();
}

double SdlConsole::seconds_now() const {
    if (clock_ != nullptr) return clock_->monotonic_s();
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlConsole::open_graphics() {
    if (window_ != nullptr) return;
    // SDL's own log would put lines of its own on standard error; the reason SDL gives for
    // a failure is in our message below.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == '\0') {  // an empty choice would let SDL try them all
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, screen_video_drivers().c_str(),
                                SDL_HINT_OVERRIDE);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        tell_standard_error(
            Priority::err,
            program_name() + ": no window system answered (is DISPLAY set?): " + SDL_GetError());
        if (!no_display_hint_.empty()) tell_standard_error(Priority::err, no_display_hint_);
        fail(message::kNoDisplay);
    }
    sdl_started_ = true;
    // The picture goes straight into the window's own surface: a 640x480 picture of 16 colours
    // needs no graphics card, and without one a GL stack would bring a shader compiler and
    // render threads into the process. SDL_FRAMEBUFFER_ACCELERATION in the environment still
    // takes precedence.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    scale_ = fitting_scale();
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale_, kScreenHeight * scale_, SDL_WINDOW_RESIZABLE);
    argb_.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    shown_indices_.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    if (window_ != nullptr) {
        picture_ = SDL_CreateRGBSurfaceWithFormatFrom(
            argb_.data(), kScreenWidth, kScreenHeight, 32, kScreenWidth * kBytesPerPixel,
            picture_format(SDL_GetWindowSurface(window_)));
    }
    if (picture_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        const std::string reason = SDL_GetError();
        restore();
        fail("Cannot open the monitor window: " + reason);
    }
    shown_screen_ = nullptr;
    offered_screen_ = nullptr;
    whole_window_due_ = true;
    pacer_ = PresentPacer{};
    wake_posted_ = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        x11_sender_ =
            std::make_unique<X11PictureSender>(info.info.x11.display, info.info.x11.window);
        x11_sent_pixels_ = nullptr;
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ >= 0) {
            x11_display_ = info.info.x11.display;
            x11_fd_ = ConnectionNumber(info.info.x11.display);
            wake_by_fd_ = true;
            wakes_taken_ = true;
            // SDL notes SIGINT and SIGTERM only for its next look at events, and this wait
            // looks only when the connection or the eventfd has something: the signals write
            // the eventfd too, and hand on to SDL's handler, which makes its quit event.
            stop_signals_ = std::make_unique<StopSignals>(wake_fd_);
        }
    }
    const Uint32 wake_event = SDL_RegisterEvents(1);
    if (!wakes_taken_ && wake_event != static_cast<Uint32>(-1)) {
        wake_event_ = wake_event;
        wakes_taken_ = true;
    }
    SDL_StartTextInput();
}

// Comes from every check point, many times a second: when nothing changed it costs two
// compares and reads no clock. The window's own events are taken by the waits and key polls.
void SdlConsole::present(const Screen& screen) {
    if (window_ == nullptr) return;
    offered_screen_ = &screen;
    if (!pacer_.changed(&screen, screen.change_count())) return;
    const double now_s = seconds_now();
    if (!pacer_.due(&screen, screen.change_count(), now_s)) return;
    show(screen, update_picture(screen));
    RIVO_TRACE_MARK("frame presented");
    pacer_.presented(&screen, screen.change_count(), now_s);
}

// Brings the window's copy of the palette indices up to date and names the rectangle that
// changed since the last present, and in changed_rows_ the changed columns of each row. The
// screen names the band of rows drawn on (a typed or echoed character touches 16 rows of 480);
// within it only the pixels that now differ are shown, so an echoed character sends its one
// cell, not the whole width. A new palette or another screen redoes every pixel (and leaves
// changed_rows_ empty: the whole rectangle is new).
std::optional<PixelRect> SdlConsole::update_picture(const Screen& screen) {
    std::array<std::uint32_t, 16> palette{};
    for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = screen.palette(i);
    const bool same_colours = &screen == shown_screen_ && palette == shown_palette_;
    const std::optional<RowBand> band = screen.rows_changed_since(shown_change_count_);
    shown_screen_ = &screen;
    shown_palette_ = palette;
    shown_change_count_ = screen.change_count();
    if (!same_colours) {
        changed_rows_.clear();
        std::copy_n(screen.pixels(), shown_indices_.size(), shown_indices_.begin());
        return PixelRect{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    }
    if (!band) return std::nullopt;
    return update_shown_rows(screen, band->first_y, band->last_y, shown_indices_, &changed_rows_);
}

void SdlConsole::wait_for_event(double timeout_s) {
    if (!(timeout_s > 0)) timeout_s = 0;
    // A change the pacer held back (it came too soon after the last present) is not left
    // unshown for the whole of a long wait: shown now when it is due, else the wait ends when
    // it is, and the caller's next check point shows it.
    if (window_ != nullptr && offered_screen_ != nullptr &&
        pacer_.changed(offered_screen_, offered_screen_->change_count())) {
        const double due_in_s = pacer_.due_at_s() - seconds_now();
        if (due_in_s <= 0) {
            present(*offered_screen_);
        } else {
            timeout_s = std::min(timeout_s, due_in_s);
        }
    }
    timeout_s = std::min(timeout_s, kLongestWait_s);
    if (window_ == nullptr || !wakes_taken_) {
        std::this_thread::sleep_for(std::chrono::duration<double>(timeout_s));
        return;
    }
    // Whole milliseconds; rounding up never ends a wait early.
    const int timeout_ms = static_cast<int>(std::ceil(timeout_s * 1000));
    if (wake_by_fd_) {
        wait_on_display(timeout_ms);
        return;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) return;
    take_event(event);
    // The rest of what came with it, without asking the window system again.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        take_event(event);
    }
}

// Events already read off the connection (Xlib reads them along with the replies a present
// waits for) or already in SDL's queue are taken at once; otherwise the wait sleeps on the
// connection and the wake, and SDL is asked only when the connection has something.
void SdlConsole::wait_on_display(int timeout_ms) {
    auto* display = static_cast<Display*>(x11_display_);
    // Requests SDL made while taking events may still sit in Xlib's buffer; a present flushes
    // its own. Flushing an empty buffer still reads the connection.
    if (flush_due_) XFlush(display);
    flush_due_ = false;
    // A wait of no time is a look: it also turns a signal SDL caught into its quit event.
    bool look = timeout_ms == 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
                XEventsQueued(display, QueuedAlready) > 0;
    if (!look) {
        pollfd fds[2] = {{x11_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout_ms);
        if (ready > 0 && fds[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
            wake_posted_ = false;
        }
        // A signal (SIGINT, SIGTERM) becomes SDL's quit event at its next look.
        look = (ready > 0 && fds[0].revents != 0) || (ready < 0 && errno == EINTR);
    }
    if (look) pump_events();
}

void SdlConsole::wake() {
    if (!wakes_taken_) return;
    // One wake on its way is enough: the wait that takes it drains the line.
    if (wake_posted_.exchange(true)) return;
    if (wake_by_fd_) {
        const std::uint64_t one = 1;
        if (::write(wake_fd_, &one, sizeof one) != sizeof one) wake_posted_ = false;
        return;
    }
    SDL_Event event{};
    event.type = wake_event_;
    if (SDL_PushEvent(&event) != 1) wake_posted_ = false;
}

// Paints what changed into the window's own surface at the largest whole scale that fits,
// centred on black, and sends only the rectangle holding it to the display. Painting straight into
// the window surface costs a fraction of redrawing the whole window through a renderer for
// every echoed character, and at scale 2 or 3 the pixels painted and sent grow with the square
// of the scale, so they are kept to what changed. A 32-bit surface (what X11 gives at depth 24
// and 32) is painted here from the palette indices, each pixel looked up once and its copies
// written as whole rows, and only the changed columns of each row: SDL's scaled blit spends
// several times as long on each pixel of the target, and a status update's rectangle (its chart
// points, panel and sky plot) spans most of the screen while a tenth of it changes.
void SdlConsole::show(const Screen& screen, std::optional<PixelRect> changed) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);  // new after every resize
    if (target == nullptr) return;
    const int scale = std::max(1, std::min(target->w / kScreenWidth, target->h / kScreenHeight));
    const int left = (target->w - kScreenWidth * scale) / 2;
    const int top = (target->h - kScreenHeight * scale) / 2;
    const bool whole = whole_window_due_ || target != shown_target_ || scale != shown_scale_;
    if (whole) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        changed = PixelRect{0, 0, kScreenWidth - 1, kScreenHeight - 1};
        changed_rows_.clear();
    }
    if (!changed) return;
    SDL_Rect from{changed->left_x, changed->top_y, changed->right_x - changed->left_x + 1,
                  changed->bottom_y - changed->top_y + 1};
    SDL_Rect to{left + from.x * scale, top + from.y * scale, from.w * scale, from.h * scale};
    const SDL_Rect sent = to;  // blitting clips the rectangle it is given
    if (!paint_on_surface(screen, *changed, scale, left, top, target)) {
        screen_rows_to_argb(screen, changed->top_y, changed->bottom_y, argb_);
        if (scale == 1) {
            SDL_BlitSurface(picture_, &from, target, &to);
        } else {
            SDL_BlitScaled(picture_, &from, target, &to);
        }
    }
    if (send_by_x11(target, whole, *changed, scale, left, top)) {
        // sent, and not waited for
    } else if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
    }
    whole_window_due_ = false;
    shown_target_ = target;
    shown_scale_ = scale;
}

// Paints the changed rows' columns, or the whole rectangle when no rows are named, in the
// surface's own pixel values: the picture's 0xAARRGGBB as they are where the surface's layout
// is that one (with or without alpha), as SDL's blit would convert them otherwise. False,
// painting nothing, for a surface that is not 32-bit or must be locked.
bool SdlConsole::paint_on_surface(const Screen& screen, const PixelRect& rect, int scale, int left,
                                  int top, SDL_Surface* target) {
    if (target->format->BytesPerPixel != 4 || target->pitch % 4 != 0 || SDL_MUSTLOCK(target)) {
        return false;
    }
    std::array<std::uint32_t, 16> colours = palette_argb(screen);
    const Uint32 format = target->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        for (std::uint32_t& colour : colours) {
            colour = SDL_MapRGBA(target->format, static_cast<Uint8>(colour >> 16),
                                 static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                                 SDL_ALPHA_OPAQUE);
        }
    }
    const PixelTarget pixels{static_cast<std::uint32_t*>(target->pixels),
                             static_cast<std::size_t>(target->pitch / 4), target->w, target->h};
    if (changed_rows_.empty()) return paint_scaled(screen, colours, rect, scale, left, top, pixels);
    for (const RowSpan& row : changed_rows_) {
        const PixelRect span{row.left_x, row.y, row.right_x, row.y};
        if (!paint_scaled(screen, colours, span, scale, left, top, pixels)) return false;
    }
    return true;
}

// On X11 the window's pixels go to the display as image requests that are flushed and not
// waited for (X11PictureSender). A small change goes as its rectangle; a large one (a status
// update's, spread over the screen) as the changed columns of its rows, consecutive rows of the
// same columns together, so that only changed pixels travel. False where the surface's layout
// is not one the window's visual takes: then SDL sends the rectangle.
bool SdlConsole::send_by_x11(SDL_Surface* target, bool whole, const PixelRect& changed, int scale,
                             int left, int top) {
    if (x11_sender_ == nullptr) return false;
    if (whole || target->pixels != x11_sent_pixels_) {
        x11_sent_pixels_ = target->pixels;
        x11_sender_->bind(static_cast<std::uint32_t*>(target->pixels), target->w, target->h,
                          target->pitch, target->format->Rmask, target->format->Gmask,
                          target->format->Bmask);
    }
    if (!x11_sender_->bound()) return false;
    constexpr long long kSmallChange = 64 * 64;  // screen pixels: sent as one rectangle
    if (whole) {
        x11_sender_->send(0, 0, target->w, target->h);
    } else {
        for (const PixelRect& r : rectangles_to_send(changed, changed_rows_, kSmallChange)) {
            x11_sender_->send(left + r.left_x * scale, top + r.top_y * scale,
                              (r.right_x - r.left_x + 1) * scale,
                              (r.bottom_y - r.top_y + 1) * scale);
        }
    }
    x11_sender_->flush();
    return true;
}

std::string SdlConsole::poll_key() {
    if (keys_.empty()) pump_events();
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

// The events are looked at by poll_key() and wait_for_event(), which every waiting loop calls.
bool SdlConsole::close_requested() {
    return close_requested_ || (stop_signals_ != nullptr && StopSignals::requested());
}

void SdlConsole::discard_keys() {
    pump_events();
    keys_.clear();
}

void SdlConsole::restore() {
    stop_signals_.reset();  // before SDL_Quit, which gives back the handlers SDL took
    wakes_taken_ = false;
    wake_by_fd_ = false;
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
    x11_display_ = nullptr;
    x11_fd_ = -1;
    x11_sender_.reset();  // before the window it sends to
    x11_sent_pixels_ = nullptr;
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (picture_ != nullptr) SDL_FreeSurface(picture_);
    window_ = nullptr;
    picture_ = nullptr;
    shown_target_ = nullptr;
    offered_screen_ = nullptr;
    if (sdl_started_) SDL_Quit();
    sdl_started_ = false;
}

void SdlConsole::pump_events() {
    if (!sdl_started_) return;
    flush_due_ = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) take_event(event);
}

void SdlConsole::take_event(const SDL_Event& event) {
    if (wakes_taken_ && !wake_by_fd_ && event.type == wake_event_) {
        wake_posted_ = false;
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            close_requested_ = true;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
            // The window's picture may be gone after these; draw it again at the next present.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                whole_window_due_ = true;
                pacer_.redraw_needed();
            }
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            whole_window_due_ = true;  // the window's contents may be lost: send them all
            pacer_.redraw_needed();
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The modifiers as this key went down or up. The text a key types comes after its
            // key-down event, so this tells whether that text was typed with Alt, Ctrl or Super.
            extending_held_ = (event.key.keysym.mod & kExtendingModifiers) != 0;
            if (event.type == SDL_KEYDOWN) take_key(event.key.keysym);
            return;
        case SDL_TEXTINPUT:
            if (!extending_held_) take_text(event.text.text);
            return;
        default:
            return;
    }
}

void SdlConsole::take_key(const SDL_Keysym& key) {
    if ((key.mod & kExtendingModifiers) != 0) {
        if (const auto code = modified_scan_code(key.scancode))
            keys_.push_back(extended_key(*code));
        return;
    }
    if (const auto c = control_character(key.sym)) {
        keys_.emplace_back(1, *c);
    } else if (const auto code = pc_scan_code(key.scancode)) {
        keys_.push_back(extended_key(*code));
    }
}

// Text input arrives as UTF-8, possibly several characters at once. The program's text is
// bytes, so each character up to U+00FF becomes that one byte; others have no byte and are
// left out.
void SdlConsole::take_text(const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        unsigned int code = *p;
        int follow = 0;
        if (code >= 0xF0) {
            follow = 3;
        } else if (code >= 0xE0) {
            follow = 2;
        } else if (code >= 0xC0) {
            follow = 1;
            code &= 0x1F;
        } else if (code >= 0x80) {
            ++p;  // a stray continuation byte
            continue;
        }
        ++p;
        for (int i = 0; i < follow && (*p & 0xC0) == 0x80; ++i, ++p) {
            code = (code << 6) | (*p & 0x3F);
        }
        if (follow <= 1 && code >= 32 && code <= 255 && code != 127) {
            keys_.emplace_back(1, static_cast<char>(code));
        }
    }
}

namespace window_system {

namespace {

Uint16 sdl_modifiers(unsigned modifiers) {
    Uint16 mod = KMOD_NONE;
    if ((modifiers & kShift) != 0) mod |= KMOD_LSHIFT;
    if ((modifiers & kCapsLock) != 0) mod |= KMOD_CAPS;
    if ((modifiers & kLeftAlt) != 0) mod |= KMOD_LALT;
    if ((modifiers & kRightAlt) != 0) mod |= KMOD_RALT;
    if ((modifiers & kCtrl) != 0) mod |= KMOD_LCTRL;
    if ((modifiers & kSuper) != 0) mod |= KMOD_LGUI;
    return mod;
}

bool push(SDL_Event event) {
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

bool push_key(bool down, const char* key_name, unsigned modifiers) {
    const SDL_Scancode scancode = SDL_GetScancodeFromName(key_name);
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = sdl_modifiers(modifiers);
    return push(event);
}

bool push_text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    const std::size_t length = std::min(std::strlen(utf8), sizeof event.text.text - 1);
    std::copy_n(utf8, length, event.text.text);
    return push(event);
}

bool push_window_close() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return push(event);
}

bool push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return push(event);
}

}  // namespace window_system

}  // namespace rivo
