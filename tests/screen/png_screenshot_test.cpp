/*
 * Writes drawn screens to PNG files and reads them back to check that indices, palette and colours
 * survive, that the output is repeatable and that errors arrive as PngError. The fixture gives
 * each test a folder of its own, and sample_screen supplies the picture for the round trip and
 * repeatability tests. The write and read calls then work on paths inside that folder.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "screen/png_writer.hpp"

namespace rivo {
namespace {

class PngScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and process id together keep tests running at the same time in separate
        // processes out of each other's folders, so TearDown can delete the whole tree.
        dir_ = std::filesystem::path(RIVO_BINARY_DIR) / "png_test" /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

Screen sample_screen() {
    Screen screen;
    screen.set_palette(0, 0x3A3F3F);
    screen.set_palette(14, 0x28283F);
    screen.set_palette(15, 0);
    // Sixteen boxes, each 40 pixels wide, fill columns 0 to 639 (the last spans 600 to 639), so
    // every palette index appears in the picture.
    for (int colour = 0; colour < 16; ++colour) {
        screen.filled_box(colour * 40, 0, colour * 40 + 39, 200, colour);
    }
    screen.circle(320, 300, 80, 12);
    screen.line(0, 479, 639, 250, 9);
    screen.locate(20, 5);
    screen.set_colour(15);
    screen.print("1PPS offset 12.34 ns");
    return screen;
}

TEST_F(PngScreenshot, WrittenScreenReadsBackAsTheSameIndicesPaletteAndColours) {
    const Screen screen = sample_screen();
    write_png(screen, file("screen.png"));

    const IndexedImage indexed = read_png_indexed(file("screen.png"));
    ASSERT_EQ(indexed.width, kScreenWidth);
    ASSERT_EQ(indexed.height, kScreenHeight);
    ASSERT_EQ(indexed.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const Rgb want = screen.rgb(i), got = indexed.palette[static_cast<std::size_t>(i)];
        EXPECT_EQ((std::array{got.red, got.green, got.blue}),
                  (std::array{want.red, want.green, want.blue}))
            << "entry " << i;
    }
    EXPECT_EQ(0, std::memcmp(indexed.indices.data(), screen.pixels(), indexed.indices.size()));

    const RgbImage rgb = read_png_rgb(file("screen.png"));
    const RgbImage shown = screen_rgb(screen);
    // The sizes must agree before memcmp, which could otherwise read past the shorter buffer; the
    // factor 3 turns a count of pixels into bytes.
    ASSERT_EQ(rgb.pixels.size(), shown.pixels.size());
    EXPECT_EQ(0, std::memcmp(rgb.pixels.data(), shown.pixels.data(), rgb.pixels.size() * 3));
}

TEST_F(PngScreenshot, SameScreenGivesTheSameFileBytes) {
    const Screen screen = sample_screen();
    write_png(screen, file("a.png"));
    write_png(screen, file("b.png"));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(file("a.png")), bytes(file("b.png")));
}

TEST_F(PngScreenshot, FailuresNameTheFile) {
    const std::string missing_dir = file("no/such/dir/screen.png");
    try {
        write_png(Screen{}, missing_dir);
        FAIL() << "writing into a missing folder succeeded";
    } catch (const PngError& error) {
        EXPECT_NE(std::string(error.what()).find(missing_dir), std::string::npos) << error.what();
    }
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the read.
    std::ofstream(file("text.png")) << "not a picture";
    EXPECT_THROW(read_png_rgb(file("text.png")), PngError);
    EXPECT_THROW(read_png_indexed(file("absent.png")), PngError);
}

TEST_F(PngScreenshot, IndexedReadRefusesAPictureWithoutAPalette) {
    png_image image;
    // libpng's simplified API needs its control structure zeroed and the version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGB;
    const std::uint8_t pixels[6] = {255, 0, 0, 0, 255, 0};
    // A row stride of 0 lets libpng work out the row length from the width and format.
    ASSERT_TRUE(png_image_write_to_file(&image, file("rgb.png").c_str(), 0, pixels, 0, nullptr));
    EXPECT_THROW(read_png_indexed(file("rgb.png")), PngError);
    const RgbImage rgb = read_png_rgb(file("rgb.png"));
    ASSERT_EQ(rgb.pixels.size(), 2u);
    EXPECT_EQ(rgb.pixels[1].green, 255);
}

}  // namespace
}  // namespace rivo
