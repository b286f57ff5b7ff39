#pragma once

#include <string>

#include "screen/png_writer.hpp"

// A capture of the monitor's window brought back to the 640x480 picture it shows. The window
// shows the picture at a whole scale, centred, with black bars when its size is not an exact
// multiple.
namespace rivo::testing {

struct WindowPicture {
    RgbImage picture;  // 640x480
    int scale = 1;
};

// Reads a PNG capture of the window; throws std::runtime_error when it is smaller than
// 640x480 or when a picture pixel is not a uniform square of scale x scale window pixels.
WindowPicture read_window_picture(const std::string& path);

}  // namespace rivo::testing
