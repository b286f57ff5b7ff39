#pragma once

#include <cstdint>

namespace rivo {

// Sends rectangles of a window surface's pixels to its X11 window as plain image requests and
// flushes them, without waiting for the display's answer. SDL's own update of the window waits
// for the display after every send (the pixels go by shared memory, so the display must be done
// with them before they change again): one more sleep and wake-up for every echoed character,
// which at a desktop's window scale cost more than painting it. Here the pixels travel in the
// request itself, so nothing needs to be waited for.
class X11PictureSender {
  public:
    // display: the window's Display; window: its X11 window. Sends nothing when the window's
    // attributes cannot be read.
    X11PictureSender(void* display, unsigned long window);
    ~X11PictureSender();
    X11PictureSender(const X11PictureSender&) = delete;
    X11PictureSender& operator=(const X11PictureSender&) = delete;

    // Sends from these pixels from now on (the window surface, anew after every resize): 32 bits
    // each, rows pitch_bytes apart, in the given channel masks. False, and nothing bound, when
    // the window's visual does not hold pixels of that layout.
    bool bind(std::uint32_t* pixels, int width, int height, int pitch_bytes, std::uint32_t red_mask,
              std::uint32_t green_mask, std::uint32_t blue_mask);
    bool bound() const { return image_ != nullptr; }
    // Queues one rectangle of the bound pixels (clipped to them); flush() sends what is queued.
    void send(int x, int y, int width, int height);
    void flush();

  private:
    void unbind();

    void* display_;
    unsigned long window_;
    void* visual_ = nullptr;
    int depth_ = 0;
    void* gc_ = nullptr;
    void* image_ = nullptr;  // an XImage over the bound pixels, which it does not own
    int width_ = 0;
    int height_ = 0;
};

}  // namespace rivo
