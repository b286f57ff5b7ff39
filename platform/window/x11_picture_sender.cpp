/*
 * Wraps the pixels of a caller's surface in an XImage and puts clipped rectangles of it on an X11
 * window. The constructor reads the window's visual and depth, bind() builds the image from them,
 * and send() and flush() do nothing until a bind has succeeded. The pixel memory stays the
 * caller's, so it must remain valid while it is bound.
 */
#include "platform/window/x11_picture_sender.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace rivo {

namespace {

Display* as_display(void* display) {
    return static_cast<Display*>(display);
}

XImage* as_image(void* image) {
    return static_cast<XImage*>(image);
}

}  // namespace

X11PictureSender::X11PictureSender(void* display, unsigned long window)
    : display_(display), window_(window) {
    XWindowAttributes attributes{};
    // A zero return means failure: gc_ then stays null, which makes every later bind() return
    // false.
    if (XGetWindowAttributes(as_display(display_), window_, &attributes) == 0) return;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    gc_ = XCreateGC(as_display(display_), window_, 0, nullptr);
}

X11PictureSender::~X11PictureSender() {
    unbind();
    if (gc_ != nullptr) XFreeGC(as_display(display_), static_cast<GC>(gc_));
}

bool X11PictureSender::bind(std::uint32_t* pixels, int width, int height, int pitch_bytes,
                            std::uint32_t red_mask, std::uint32_t green_mask,
                            std::uint32_t blue_mask) {
    // The old image goes first, so a refused bind leaves nothing bound instead of stale pixels.
    unbind();
    if (gc_ == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    XImage* image =
        XCreateImage(as_display(display_), static_cast<Visual*>(visual_),
                     static_cast<unsigned>(depth_), ZPixmap, 0, reinterpret_cast<char*>(pixels),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, pitch_bytes);
    if (image == nullptr) return false;
    // The pixels are 32-bit words in this machine's order, as the surface holds them.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    // Stored before the layout check so that unbind() can destroy the image if the check fails.
    image_ = image;
    width_ = width;
    height_ = height;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != pitch_bytes ||
        image->red_mask != red_mask || image->green_mask != green_mask ||
        image->blue_mask != blue_mask) {
        unbind();
        return false;
    }
    return true;
}

void X11PictureSender::unbind() {
    if (image_ == nullptr) return;
    XImage* image = as_image(image_);
    image->data = nullptr;  // the surface's pixels: not the image's to free
    XDestroyImage(image);
    image_ = nullptr;
}

void X11PictureSender::send(int x, int y, int width, int height) {
    if (image_ == nullptr) return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // The right edge comes from the unclipped x: x = -5 with width 20 sends columns 0 to 14, not 0
    // to 19.
    const int right = std::min(x + width, width_);
    const int bottom = std::min(y + height, height_);
    if (left >= right || top >= bottom) return;
    XPutImage(as_display(display_), window_, static_cast<GC>(gc_), as_image(image_), left, top,
              left, top, static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
}

void X11PictureSender::flush() {
    // XFlush writes out the queued requests without waiting for the server to process them.
    if (image_ != nullptr) XFlush(as_display(display_));
}

}  // namespace rivo
