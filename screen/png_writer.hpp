#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "screen/screen.hpp"

// The project's screenshot format: a Screen written as a 16-entry palette PNG through its
// current palette, so two pictures of the same indices and palette compare byte for byte, and
// PNG files read back for golden-image comparisons.
namespace rivo {

// A PNG that could not be written or read; the message names the file and the cause.
class PngError : public std::runtime_error {
  public:
    explicit PngError(const std::string& message) : std::runtime_error(message) {}
};

// Writes the screen (its palette indices and current palette); throws PngError.
void write_png(const Screen& screen, const std::string& path);

// The picture write_png writes (the same indices and palette), as bytes in memory for
// snapshots served or renamed into place, compressed for speed rather than size: it is made
// on the main loop after every report. Throws PngError.
std::string encode_png(const Screen& screen);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
};

// Any PNG as 8-bit RGB (alpha composed onto black); throws PngError.
RgbImage read_png_rgb(const std::string& path);

// The screen as the window shows it, in the same form as read_png_rgb gives.
RgbImage screen_rgb(const Screen& screen);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // row by row
    std::vector<Rgb> palette;
};

// A palette PNG as its indices and palette; throws PngError for a PNG without a palette.
IndexedImage read_png_indexed(const std::string& path);

}  // namespace rivo
