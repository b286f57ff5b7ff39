#include "screen/png_writer.hpp"

#include <png.h>

#include <array>
#include <cstring>

namespace rivo {

namespace {

// libpng's simplified interface reports errors through the image's message instead of a
// longjmp, so no C++ object is ever jumped over.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

[[noreturn]] void fail_png(const std::string& what, const std::string& path, const char* why) {
    throw PngError(what + " " + path + ": " + why);
}

PngImage& begin_read(PngImage& png, const std::string& path) {
    if (!png_image_begin_read_from_file(&png.image, path.c_str())) {
        fail_png("cannot read PNG", path, png.image.message);
    }
    return png;
}

using Colormap = std::array<std::uint8_t, 16 * 3>;

// A 640x480 image of 8-bit indices into the screen's 16 current colours.
Colormap begin_write(PngImage& png, const Screen& screen) {
    png.image.width = kScreenWidth;
    png.image.height = kScreenHeight;
    png.image.format = PNG_FORMAT_RGB_COLORMAP;
    png.image.colormap_entries = 16;
    Colormap colormap;
    for (int i = 0; i < 16; ++i) {
        const Rgb c = screen.rgb(i);
        const auto at = static_cast<std::size_t>(i) * 3;
        colormap[at] = c.red;
        colormap[at + 1] = c.green;
        colormap[at + 2] = c.blue;
    }
    return colormap;
}

}  // namespace

void write_png(const Screen& screen, const std::string& path) {
    PngImage png;
    const Colormap colormap = begin_write(png, screen);
    if (!png_image_write_to_file(&png.image, path.c_str(), 0, screen.pixels(), kScreenWidth,
                                 colormap.data())) {
        fail_png("cannot write PNG", path, png.image.message);
    }
}

std::string encode_png(const Screen& screen) {
    PngImage png;
    const Colormap colormap = begin_write(png, screen);
    // Room for the largest PNG these pixels can give, so one pass of compression does.
    png.image.flags |= PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png.image, bytes.data(), &size, 0, screen.pixels(),
                                   kScreenWidth, colormap.data())) {
        fail_png("cannot encode PNG", "of the screen", png.image.message);
    }
    bytes.resize(size);
    return bytes;
}

RgbImage read_png_rgb(const std::string& path) {
    PngImage png;
    begin_read(png, path);
    png.image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width = static_cast<int>(png.image.width);
    result.height = static_cast<int>(png.image.height);
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png.image));
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&png.image, &black, bytes.data(), 0, nullptr)) {
        fail_png("cannot read PNG", path, png.image.message);
    }
    result.pixels.resize(bytes.size() / 3);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        result.pixels[i] = Rgb{bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    }
    return result;
}

IndexedImage read_png_indexed(const std::string& path) {
    PngImage png;
    begin_read(png, path);
    if (!(png.image.format & PNG_FORMAT_FLAG_COLORMAP)) {
        fail_png("cannot read PNG", path, "it has no palette");
    }
    png.image.format = PNG_FORMAT_RGB_COLORMAP;
    IndexedImage result;
    result.width = static_cast<int>(png.image.width);
    result.height = static_cast<int>(png.image.height);
    result.indices.resize(PNG_IMAGE_SIZE(png.image));
    std::vector<std::uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(png.image));
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&png.image, &black, result.indices.data(), 0, colormap.data())) {
        fail_png("cannot read PNG", path, png.image.message);
    }
    result.palette.resize(png.image.colormap_entries);
    for (std::size_t i = 0; i < result.palette.size(); ++i) {
        result.palette[i] = Rgb{colormap[i * 3], colormap[i * 3 + 1], colormap[i * 3 + 2]};
    }
    return result;
}

RgbImage screen_rgb(const Screen& screen) {
    RgbImage result;
    result.width = kScreenWidth;
    result.height = kScreenHeight;
    std::array<Rgb, 16> colours;
    for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = screen.rgb(i);
    const std::size_t count = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
    result.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) result.pixels[i] = colours[screen.pixels()[i] & 15];
    return result;
}

}  // namespace rivo
