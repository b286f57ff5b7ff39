#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The monitor's picture as a plain in-memory model: 640x480 pixels of palette indices 0-15,
// a 16-entry palette, and an 80x30 grid of 8x16 text cells with a cursor and a foreground
// colour. Every drawing call clips to the screen and accepts any coordinate a caller can pass
// (fractions are rounded half to even; huge, infinite or NaN values are skipped), so nothing
// drawn can fail. The window only shows this model.
namespace rivo {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kTextWindowRows = 29;  // rows 1-29 scroll; nothing goes on row 30
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// Circles of a larger radius (in pixels, after rounding) are not drawn: the outline walk takes
// about 0.7 steps per pixel of radius, and at this size the ring crosses the 640x480 screen as
// a line that is straight to within a fraction of a pixel anyway.
inline constexpr long long kMaxCircleRadius = 1LL << 16;

// A rectangle of pixels taken off the screen, to be put back elsewhere.
struct PixelBlock {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, width * height entries
};

// A band of pixel rows, first_y to last_y, both included.
struct RowBand {
    int first_y = 0;
    int last_y = 0;
};

// A colour as the window shows it, 8 bits per component.
struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

class Screen {
  public:
    Screen();

    // Every pixel colour 0, default palette, empty text grid, cursor at row 1 column 1,
    // foreground colour 15.
    void clear();

    // --- palette -------------------------------------------------------------------------
    // Packed value: red + 256 * green + 65536 * blue, each 0-63. Out-of-range indices are
    // ignored; components above 63 are masked to 6 bits.
    void set_palette(int index, std::uint32_t packed);
    std::uint32_t palette(int index) const;
    Rgb rgb(int index) const;  // 0-63 scaled to 0-255
    static std::uint32_t default_palette(int index);

    // --- pixels --------------------------------------------------------------------------
    int pixel(int x, int y) const;  // -1 off the screen
    const std::uint8_t* pixels() const { return pixels_.data(); }
    void point(double x, double y, int colour);
    void line(double x1, double y1, double x2, double y2, int colour);
    void box(double x1, double y1, double x2, double y2, int colour);         // outline
    void filled_box(double x1, double y1, double x2, double y2, int colour);  // every pixel
    void circle(double cx, double cy, double radius, int colour);  // nothing for radius < 0

    // Capture and put are used wholly on the screen; parts off it are skipped. Capture takes
    // the corners in either order and gives the block the size of the part on the screen (0x0
    // when none is); it reuses the block's storage when the size is unchanged. A block whose
    // pixel list does not hold width * height entries is not put.
    void capture(int x1, int y1, int x2, int y2, PixelBlock& into) const;
    void put(const PixelBlock& block, int x, int y);

    // --- text ----------------------------------------------------------------------------
    void set_colour(int colour);  // keeps the low four bits, so any value names a colour 0-15
    int colour() const { return colour_; }
    void locate(int row, int column);  // row 1-29, column 1-80; others are clamped
    int cursor_row() const;            // column past 80 reads as column 1 of the next row
    int cursor_column() const;
    // Carriage return (13) moves to column 1 of the next row; every other code, control
    // codes included, is painted as its glyph and takes one cell.
    void print(std::string_view text);       // without a line end
    void print_line(std::string_view text);  // with a line end

    // What the text grid was given: the character and colour last painted in each cell
    // (space and 0 for cells never painted or scrolled in blank). Rows 1-30, columns 1-80.
    unsigned char cell_char(int row, int column) const;
    int cell_colour(int row, int column) const;
    std::string row_text(int row) const;  // the 80 characters of a row

    // Grows with every change to pixels, palette or text (a drawing call that touched no pixel
    // of the screen leaves it alone); the window presents only when it has moved.
    std::uint64_t change_count() const { return changes_; }

    // The band of pixel rows drawn on since the screen stood at the given change count, or
    // nothing when none was: the window sends only that band again, without comparing
    // pictures. A palette change or a clear counts for every row.
    std::optional<RowBand> rows_changed_since(std::uint64_t change_count) const;

  private:
    // Counts one change to pixel rows first_y to last_y (already on the screen).
    void changed(int first_y, int last_y);
    bool plot(int x, int y, int colour);  // on-screen check, then set; true when it changed
    void paint_cell(int row, int column, unsigned char ch);  // the caller marks the rows changed
    void new_line();
    void scroll_text_window();

    std::vector<std::uint8_t> pixels_;
    std::array<std::uint32_t, 16> palette_{};
    std::array<unsigned char, kTextRows * kTextColumns> cell_chars_{};
    std::array<std::uint8_t, kTextRows * kTextColumns> cell_colours_{};
    int row_ = 1;
    int column_ = 1;
    int colour_ = 15;
    std::uint64_t changes_ = 0;
    // For each pixel row, the change count of the last change that drew on it.
    std::array<std::uint64_t, kScreenHeight> row_changes_{};
};

}  // namespace rivo
