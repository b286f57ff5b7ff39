#include "screen/screen.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "screen/font.hpp"
#include "screen/screen_clip.hpp"
#include "base/text.hpp"

namespace rivo {

namespace {

constexpr std::array<std::uint32_t, 16> kDefaultPalette = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
};

constexpr std::uint32_t kSixBitLevels = 0x3F3F3F;

constexpr int cell_index(int row, int column) {
    return (row - 1) * kTextColumns + (column - 1);
}

// Every colour argument keeps its low four bits, so any int names one of the 16 entries.
constexpr std::uint8_t colour_index(int colour) {
    return static_cast<std::uint8_t>(colour & 15);
}

// One glyph row expanded to eight bytes: 0xFF where the font sets a pixel, 0 elsewhere, so a
// cell row is painted with one multiply, one mask and one 8-byte copy. Byte i in memory is the
// pixel at x offset i, which on a little-endian machine is bits 8i..8i+7.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint64_t, 256> make_row_masks() {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        std::uint64_t mask = 0;
        for (int i = 0; i < 8; ++i) {
            if (bits & (0x80 >> i)) mask |= std::uint64_t{0xFF} << (8 * i);
        }
        masks[static_cast<std::size_t>(bits)] = mask;
    }
    return masks;
}

constexpr std::array<std::uint64_t, 256> kRowMasks = make_row_masks();

// Copies one row of a pixel block. Chart blocks are narrow (10 pixels by 311 rows), where a
// call into the library memcpy per row costs more than the copy itself; fixed-size memcpy of
// two overlapping words compiles to plain loads and stores.
inline void copy_row(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4 && count < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else {
        std::memcpy(to, from, count);
    }
}

}  // namespace

Screen::Screen() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {
    clear();
}

void Screen::clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    palette_ = kDefaultPalette;
    cell_chars_.fill(' ');
    cell_colours_.fill(0);
    row_ = 1;
    column_ = 1;
    colour_ = 15;
    changed(0, kScreenHeight - 1);
}

void Screen::changed(int first_y, int last_y) {
    ++changes_;
    std::fill(row_changes_.begin() + first_y, row_changes_.begin() + last_y + 1, changes_);
}

std::optional<RowBand> Screen::rows_changed_since(std::uint64_t change_count) const {
    if (change_count >= changes_) return std::nullopt;
    int first = 0;
    while (first < kScreenHeight && row_changes_[static_cast<std::size_t>(first)] <= change_count) {
        ++first;
    }
    if (first == kScreenHeight) return std::nullopt;
    int last = kScreenHeight - 1;
    while (row_changes_[static_cast<std::size_t>(last)] <= change_count) --last;
    return RowBand{first, last};
}

// --- palette -------------------------------------------------------------------------------

std::uint32_t Screen::default_palette(int index) {
    if (index < 0 || index > 15) return 0;
    return kDefaultPalette[static_cast<std::size_t>(index)];
}

void Screen::set_palette(int index, std::uint32_t packed) {
    if (index < 0 || index > 15) return;
    palette_[static_cast<std::size_t>(index)] = packed & kSixBitLevels;
    changed(0, kScreenHeight - 1);
}

std::uint32_t Screen::palette(int index) const {
    if (index < 0 || index > 15) return 0;
    return palette_[static_cast<std::size_t>(index)];
}

Rgb Screen::rgb(int index) const {
    const std::uint32_t packed = palette(index);
    // 0-63 to 0-255, rounded to the nearest level: 63 maps to 255, 42 to 170, 21 to 85.
    auto scale = [](std::uint32_t level) {
        return static_cast<std::uint8_t>((level * 255 + 31) / 63);
    };
    return Rgb{scale(packed & 0x3F), scale((packed >> 8) & 0x3F), scale((packed >> 16) & 0x3F)};
}

// --- pixels --------------------------------------------------------------------------------

int Screen::pixel(int x, int y) const {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return -1;
    return pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

bool Screen::plot(int x, int y, int colour) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return false;
    std::uint8_t& p =
        pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
    const std::uint8_t c = colour_index(colour);
    const bool changed = p != c;
    p = c;
    return changed;
}

void Screen::point(double x, double y, int colour) {
    const auto px = whole_in_range(x, 0, kScreenWidth - 1);
    const auto py = whole_in_range(y, 0, kScreenHeight - 1);
    if (!px || !py) return;
    if (plot(static_cast<int>(*px), static_cast<int>(*py), colour)) {
        changed(static_cast<int>(*py), static_cast<int>(*py));
    }
}

void Screen::line(double x1, double y1, double x2, double y2, int colour) {
    const auto ends = line_ends_near_screen(x1, y1, x2, y2);
    if (!ends) return;
    const auto [ax, ay, bx, by] = *ends;
    const long long dx = bx - ax;
    const long long dy = by - ay;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;
    const std::uint8_t c = colour_index(colour);
    int first_y = kScreenHeight;  // the rows of the pixels that took a new colour
    int last_y = -1;

    // Walk the major axis from the lower end so the same pixels come out for either order of
    // the ends. The minor coordinate at step i is the nearest whole number to i * minor / major
    // (a half rounds away from the start), kept as a quotient and remainder so only the steps
    // whose major coordinate is on the screen are visited, however long the line.
    auto walk = [&](long long major0, long long minor0, long long major_len, long long minor_len,
                    int minor_step, long long major_limit, bool x_major) {
        const long long first = std::max(0LL, -major0);
        const long long last = std::min(major_len, major_limit - 1 - major0);
        if (first > last) return;
        const long long denominator = 2 * major_len;
        long long numerator = 2 * first * minor_len + major_len;
        long long offset = denominator == 0 ? 0 : numerator / denominator;
        long long remainder = denominator == 0 ? 0 : numerator % denominator;
        for (long long i = first; i <= last; ++i) {
            const long long major = major0 + i;
            const long long minor = minor0 + minor_step * offset;
            const long long x = x_major ? major : minor;
            const long long y = x_major ? minor : major;
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
                // Only a pixel that takes a new colour is a change: the tick marks redraw
                // the same line many times a second, which must not keep the window busy.
                std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * kScreenWidth +
                                          static_cast<std::size_t>(x)];
                if (p != c) {
                    p = c;
                    first_y = std::min(first_y, static_cast<int>(y));
                    last_y = std::max(last_y, static_cast<int>(y));
                }
            }
            remainder += 2 * minor_len;
            if (remainder >= denominator && denominator != 0) {
                remainder -= denominator;
                ++offset;
            }
        }
    };

    if (adx >= ady) {
        const bool forward = ax <= bx;
        const long long x0 = forward ? ax : bx;
        const long long y0 = forward ? ay : by;
        const long long y_end = forward ? by : ay;
        walk(x0, y0, adx, ady, y_end >= y0 ? 1 : -1, kScreenWidth, true);
    } else {
        const bool forward = ay <= by;
        const long long y0 = forward ? ay : by;
        const long long x0 = forward ? ax : bx;
        const long long x_end = forward ? bx : ax;
        walk(y0, x0, ady, adx, x_end >= x0 ? 1 : -1, kScreenHeight, false);
    }
    if (first_y <= last_y) changed(first_y, last_y);
}

void Screen::box(double x1, double y1, double x2, double y2, int colour) {
    const auto r = rectangle_near_screen(x1, y1, x2, y2);
    if (!r) return;
    const auto [left, top, right, bottom] = *r;
    // The four sides; each is a span clipped to the screen, so a side off the screen vanishes
    // while the others still show.
    const std::uint8_t c = colour_index(colour);
    bool painted = false;
    auto span = [&](int y, int from_x, int to_x) {
        if (y < 0 || y >= kScreenHeight) return;
        from_x = std::max(from_x, 0);
        to_x = std::min(to_x, kScreenWidth - 1);
        if (from_x > to_x) return;
        std::memset(
            &pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(from_x)],
            c, static_cast<std::size_t>(to_x - from_x + 1));
        painted = true;
    };
    auto column = [&](int x, int from_y, int to_y) {
        if (x < 0 || x >= kScreenWidth) return;
        from_y = std::max(from_y, 0);
        to_y = std::min(to_y, kScreenHeight - 1);
        for (int y = from_y; y <= to_y; ++y) {
            pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = c;
            painted = true;
        }
    };
    span(top, left, right);
    span(bottom, left, right);
    column(left, top, bottom);
    column(right, top, bottom);
    if (painted) changed(std::max(top, 0), std::min(bottom, kScreenHeight - 1));
}

void Screen::filled_box(double x1, double y1, double x2, double y2, int colour) {
    const auto r = rectangle_near_screen(x1, y1, x2, y2);
    if (!r) return;
    const int left = std::max(r->left, 0);
    const int right = std::min(r->right, kScreenWidth - 1);
    const int top = std::max(r->top, 0);
    const int bottom = std::min(r->bottom, kScreenHeight - 1);
    if (left > right || top > bottom) return;
    const std::uint8_t c = colour_index(colour);
    for (int y = top; y <= bottom; ++y) {
        std::memset(
            &pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(left)],
            c, static_cast<std::size_t>(right - left + 1));
    }
    changed(top, bottom);
}

void Screen::circle(double cx, double cy, double radius, int colour) {
    // The centre may lie anywhere a circle of the largest radius could still reach the screen.
    const auto x0 = whole_in_range(cx, -kMaxCircleRadius, kScreenWidth + kMaxCircleRadius);
    const auto y0 = whole_in_range(cy, -kMaxCircleRadius, kScreenHeight + kMaxCircleRadius);
    const auto r = whole_in_range(radius, 0, kMaxCircleRadius);
    if (!x0 || !y0 || !r) return;
    const long long ccx = *x0;
    const long long ccy = *y0;
    const long long rr = *r;

    // Nothing to do when the circle's square misses the screen, or when the whole screen lies
    // inside the ring (every corner more than a pixel nearer the centre than the radius).
    if (ccx + rr < 0 || ccx - rr >= kScreenWidth || ccy + rr < 0 || ccy - rr >= kScreenHeight) {
        return;
    }
    long long farthest_sq = 0;
    for (long long corner_x : {0LL, static_cast<long long>(kScreenWidth - 1)}) {
        for (long long corner_y : {0LL, static_cast<long long>(kScreenHeight - 1)}) {
            const long long ddx = corner_x - ccx;
            const long long ddy = corner_y - ccy;
            farthest_sq = std::max(farthest_sq, ddx * ddx + ddy * ddy);
        }
    }
    if ((rr - 2) > 0 && farthest_sq < (rr - 2) * (rr - 2)) return;

    const std::uint8_t c = colour_index(colour);
    int first_y = kScreenHeight;  // the rows painted on
    int last_y = -1;
    auto set = [&](long long x, long long y) {
        if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
        pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = c;
        first_y = std::min(first_y, static_cast<int>(y));
        last_y = std::max(last_y, static_cast<int>(y));
    };
    auto plot8 = [&](long long x, long long y) {
        set(ccx + x, ccy + y);
        set(ccx - x, ccy + y);
        set(ccx + x, ccy - y);
        set(ccx - x, ccy - y);
        set(ccx + y, ccy + x);
        set(ccx - y, ccy + x);
        set(ccx + y, ccy - x);
        set(ccx - y, ccy - x);
    };
    long long x = 0;
    long long y = rr;
    long long d = 1 - rr;
    plot8(x, y);
    while (x < y) {
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            y -= 1;
        } else {
            d += 2 * x + 3;
        }
        x += 1;
        plot8(x, y);
    }
    if (first_y <= last_y) changed(first_y, last_y);
}

void Screen::capture(int x1, int y1, int x2, int y2, PixelBlock& into) const {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) {
        into.width = 0;
        into.height = 0;
        into.pixels.clear();
        return;
    }
    into.width = right - left + 1;
    into.height = bottom - top + 1;
    // resize keeps the storage when the block already has this size, so a buffer reused for
    // the same rectangle never allocates again.
    into.pixels.resize(static_cast<std::size_t>(into.width) *
                       static_cast<std::size_t>(into.height));
    const std::size_t width = static_cast<std::size_t>(into.width);
    const std::uint8_t* from = pixels_.data() + static_cast<std::size_t>(top) * kScreenWidth +
                               static_cast<std::size_t>(left);
    std::uint8_t* to = into.pixels.data();
    for (int row = 0; row < into.height; ++row, from += kScreenWidth, to += width) {
        copy_row(to, from, width);
    }
}

void Screen::put(const PixelBlock& block, int x, int y) {
    if (block.width <= 0 || block.height <= 0) return;
    const std::size_t width = static_cast<std::size_t>(block.width);
    // A block whose pixel list does not match its size is not put at all rather than read
    // past its end.
    if (block.pixels.size() != width * static_cast<std::size_t>(block.height)) return;
    const long long left = std::max<long long>(x, 0);
    const long long right =
        std::min<long long>(static_cast<long long>(x) + block.width - 1, kScreenWidth - 1);
    const long long top = std::max<long long>(y, 0);
    const long long bottom =
        std::min<long long>(static_cast<long long>(y) + block.height - 1, kScreenHeight - 1);
    if (left > right || top > bottom) return;
    const std::size_t count = static_cast<std::size_t>(right - left + 1);
    const std::uint8_t* from = block.pixels.data() + static_cast<std::size_t>(top - y) * width +
                               static_cast<std::size_t>(left - x);
    std::uint8_t* to = pixels_.data() + static_cast<std::size_t>(top) * kScreenWidth +
                       static_cast<std::size_t>(left);
    for (long long row = top; row <= bottom; ++row, from += width, to += kScreenWidth) {
        copy_row(to, from, count);
    }
    changed(static_cast<int>(top), static_cast<int>(bottom));
}

// --- text ----------------------------------------------------------------------------------

void Screen::set_colour(int colour) {
    colour_ = colour_index(colour);
}

void Screen::locate(int row, int column) {
    row_ = std::clamp(row, 1, kTextWindowRows);
    column_ = std::clamp(column, 1, kTextColumns);
}

int Screen::cursor_row() const {
    if (column_ > kTextColumns) return std::min(row_ + 1, kTextWindowRows);
    return row_;
}

int Screen::cursor_column() const {
    return column_ > kTextColumns ? 1 : column_;
}

void Screen::print(std::string_view text) {
    const std::size_t room = static_cast<std::size_t>(kTextColumns + 1 - column_);
    if (text.size() > room && column_ != 1) new_line();
    // The rows of a text row painted on are marked changed once per run of cells on it, not
    // once per cell: a panel line of 40 characters would otherwise fill the same 16 row marks
    // 40 times.
    int painted_row = 0;  // the text row painted on and not yet marked
    const auto mark_painted = [&] {
        if (painted_row == 0) return;
        changed((painted_row - 1) * kCellHeight, painted_row * kCellHeight - 1);
        painted_row = 0;
    };
    for (const char byte : text) {
        const auto ch = static_cast<unsigned char>(byte);
        if (ch == '\r') {
            mark_painted();
            new_line();
            continue;
        }
        if (column_ > kTextColumns) {
            mark_painted();
            new_line();
        }
        paint_cell(row_, column_, ch);
        painted_row = row_;
        ++column_;
    }
    mark_painted();
}

void Screen::print_line(std::string_view text) {
    print(text);
    new_line();
}

void Screen::paint_cell(int row, int column, unsigned char ch) {
    const Glyph& glyph = font_glyph(ch);
    const std::uint64_t ink = 0x0101010101010101ULL * colour_index(colour_);
    std::uint8_t* cell = &pixels_[static_cast<std::size_t>((row - 1) * kCellHeight) * kScreenWidth +
                                  static_cast<std::size_t>((column - 1) * kCellWidth)];
    for (int y = 0; y < kCellHeight; ++y) {
        const std::uint64_t bits = kRowMasks[glyph[static_cast<std::size_t>(y)]] & ink;
        std::memcpy(cell + static_cast<std::size_t>(y) * kScreenWidth, &bits, sizeof bits);
    }
    const auto index = static_cast<std::size_t>(cell_index(row, column));
    cell_chars_[index] = ch;
    cell_colours_[index] = colour_index(colour_);
}

void Screen::new_line() {
    column_ = 1;
    if (row_ >= kTextWindowRows) {
        scroll_text_window();
        row_ = kTextWindowRows;
    } else {
        ++row_;
    }
}

void Screen::scroll_text_window() {
    constexpr std::size_t kRowBytes = static_cast<std::size_t>(kCellHeight) * kScreenWidth;
    constexpr std::size_t kWindowBytes = kRowBytes * kTextWindowRows;
    std::memmove(pixels_.data(), pixels_.data() + kRowBytes, kWindowBytes - kRowBytes);
    std::memset(pixels_.data() + kWindowBytes - kRowBytes, 0, kRowBytes);

    constexpr std::size_t kWindowCells = static_cast<std::size_t>(kTextColumns) * kTextWindowRows;
    std::copy(cell_chars_.begin() + kTextColumns, cell_chars_.begin() + kWindowCells,
              cell_chars_.begin());
    std::copy(cell_colours_.begin() + kTextColumns, cell_colours_.begin() + kWindowCells,
              cell_colours_.begin());
    std::fill(cell_chars_.begin() + (kWindowCells - kTextColumns),
              cell_chars_.begin() + kWindowCells, static_cast<unsigned char>(' '));
    std::fill(cell_colours_.begin() + (kWindowCells - kTextColumns),
              cell_colours_.begin() + kWindowCells, std::uint8_t{0});
    changed(0, kTextWindowRows * kCellHeight - 1);
}

unsigned char Screen::cell_char(int row, int column) const {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return ' ';
    return cell_chars_[static_cast<std::size_t>(cell_index(row, column))];
}

int Screen::cell_colour(int row, int column) const {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
    return cell_colours_[static_cast<std::size_t>(cell_index(row, column))];
}

std::string Screen::row_text(int row) const {
    std::string text(kTextColumns, ' ');
    if (row < 1 || row > kTextRows) return text;
    for (int column = 1; column <= kTextColumns; ++column) {
        text[static_cast<std::size_t>(column - 1)] = static_cast<char>(cell_char(row, column));
    }
    return text;
}

}  // namespace rivo
