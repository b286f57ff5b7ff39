/*
 * Turns the screen's palette indices into 32-bit pixels and works out how little of the picture
 * must be painted and sent. update_shown_rows compares the screen with the caller's copy of its
 * indices and refreshes that copy as it goes, so each difference is reported once. Its row spans
 * can go to rectangles_to_send, which merges them, or be painted one by one by paint_scaled, while
 * screen_rows_to_argb converts whole rows instead. Nothing is remembered here between calls: the
 * copy, the spans and the targets belong to the caller.
 */
#include "platform/window/screen_pixels.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "screen/screen.hpp"

namespace rivo {

namespace {

constexpr std::size_t kRowPixels = kScreenWidth;
constexpr std::size_t kPixels = kRowPixels * kScreenHeight;
constexpr int kWordBytes = sizeof(std::uint64_t);
static_assert(kScreenWidth % kWordBytes == 0, "rows are compared in whole words");

// Copied rather than read through a cast pointer, which the language's alignment and aliasing
// rules do not allow.
std::uint64_t word_at(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The byte of a word that comes first (lowest address) among those set in difference, and
// the one that comes last.
int first_byte_set(std::uint64_t difference) {
    // On a little-endian machine the lowest address holds the lowest byte: 0x00FF0000 has 16
    // trailing zeros, so the answer is byte 2. The difference must not be 0, which would give 8,
    // past the word.
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(difference) / 8;
    } else {
        return std::countl_zero(difference) / 8;
    }
}

int last_byte_set(std::uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) {
        // The highest set bit names the byte: 0x00FF0000 has 40 leading zeros in 64 bits, and (63
        // - 40) / 8 is 2.
        return (63 - std::countl_zero(difference)) / 8;
    } else {
        return (63 - std::countr_zero(difference)) / 8;
    }
}

// The first and last columns where two rows differ; nothing when they are the same.
std::optional<std::pair<int, int>> differing_span(const std::uint8_t* now,
                                                  const std::uint8_t* was) {
    int left = 0;
    for (;; left += kWordBytes) {
        // The test for equality works because the width is a whole number of words, so left lands
        // exactly on it.
        if (left == kScreenWidth) return std::nullopt;
        const std::uint64_t difference = word_at(now + left) ^ word_at(was + left);
        if (difference != 0) {
            left += first_byte_set(difference);
            break;
        }
    }
    // When only column 10 differs, left became 8 + 2, and this scan stops at the same word and
    // also gives 8 + 2.
    int right = kScreenWidth - kWordBytes;
    for (;; right -= kWordBytes) {  // ends at the latest at the word holding left
        const std::uint64_t difference = word_at(now + right) ^ word_at(was + right);
        if (difference != 0) {
            right += last_byte_set(difference);
            break;
        }
    }
    return std::pair{left, right};
}

}  // namespace

std::array<std::uint32_t, 16> palette_argb(const Screen& screen) {
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) {
        const Rgb rgb = screen.rgb(i);
        // Red 0x12, green 0x34 and blue 0x56 become 0xFF123456.
        colours[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
    }
    return colours;
}

void screen_rows_to_argb(const Screen& screen, int first_y, int last_y,
                         std::span<std::uint32_t> out) {
    // Rows are written at their place in the full picture, so a smaller buffer is refused even if
    // it could hold the rows asked for.
    if (out.size() < kPixels) return;
    first_y = std::max(first_y, 0);
    last_y = std::min(last_y, kScreenHeight - 1);
    if (first_y > last_y) return;
    const std::array<std::uint32_t, 16> colours = palette_argb(screen);
    const std::uint8_t* pixels = screen.pixels();
    const std::size_t begin = static_cast<std::size_t>(first_y) * kRowPixels;
    const std::size_t end = static_cast<std::size_t>(last_y + 1) * kRowPixels;
    // Indices are 0-15 by the screen's own rule; the mask keeps a stray value in the table.
    for (std::size_t i = begin; i < end; ++i) out[i] = colours[pixels[i] & 0x0F];
}

void screen_to_argb(const Screen& screen, std::span<std::uint32_t> out) {
    screen_rows_to_argb(screen, 0, kScreenHeight - 1, out);
}

std::optional<PixelRect> update_shown_rows(const Screen& screen, int first_y, int last_y,
                                           std::span<std::uint8_t> shown,
                                           std::vector<RowSpan>* spans) {
    // Cleared before any early return, so the caller never sees spans left from a previous call.
    if (spans != nullptr) spans->clear();
    if (shown.size() < kPixels) return std::nullopt;
    first_y = std::max(first_y, 0);
    last_y = std::min(last_y, kScreenHeight - 1);
    std::optional<PixelRect> changed;
    for (int y = first_y; y <= last_y; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kRowPixels;
        const std::uint8_t* now = screen.pixels() + row;
        std::uint8_t* was = shown.data() + row;
        const auto span = differing_span(now, was);
        if (!span) continue;
        const auto [left, right] = *span;
        // Columns outside the span are equal already, so this makes the whole row match. Equal
        // columns between two differing ones count as changed.
        std::memcpy(was + left, now + left, static_cast<std::size_t>(right - left + 1));
        if (spans != nullptr) spans->push_back({y, left, right});
        if (!changed) {
            changed = PixelRect{left, y, right, y};
        } else {
            changed->left_x = std::min(changed->left_x, left);
            changed->right_x = std::max(changed->right_x, right);
            // Rows are visited top down: top_y keeps the first changed row and this one is the
            // lowest so far.
            changed->bottom_y = y;
        }
    }
    return changed;
}

std::vector<PixelRect> rectangles_to_send(const PixelRect& changed, std::span<const RowSpan> rows,
                                          long long small_area) {
    // Both corners are included, hence the + 1: columns 8 to 15 of rows 0 to 15 make 8 * 16 = 128
    // pixels.
    const long long area = (static_cast<long long>(changed.right_x) - changed.left_x + 1) *
                           (static_cast<long long>(changed.bottom_y) - changed.top_y + 1);
    if (rows.empty() || area <= small_area) return {changed};
    std::vector<PixelRect> out;
    for (const RowSpan& row : rows) {
        if (!out.empty()) {
            PixelRect& last = out.back();
            // Only the last rectangle is looked at, so merging relies on rows in top-down order.
            // Rows 3 and 4, both spanning columns 8 to 15, become one rectangle; a gap or other
            // columns start a new one.
            if (row.y == last.bottom_y + 1 && row.left_x == last.left_x &&
                row.right_x == last.right_x) {
                last.bottom_y = row.y;
                continue;
            }
        }
        out.push_back({row.left_x, row.y, row.right_x, row.y});
    }
    return out;
}

bool paint_scaled(const Screen& screen, const std::array<std::uint32_t, 16>& colours,
                  PixelRect rect, int scale, int left, int top, const PixelTarget& target) {
    if (target.pixels == nullptr || scale < 1 || rect.left_x < 0 || rect.top_y < 0 ||
        rect.right_x >= kScreenWidth || rect.bottom_y >= kScreenHeight ||
        rect.left_x > rect.right_x || rect.top_y > rect.bottom_y) {
        return false;
    }
    // In 64 bits: a target of any size and any offset cannot overflow the checks.
    const auto reaches = [scale](int origin, int last) {
        // One past the last target pixel covered: column 639 at scale 2 from offset 10 gives 10 +
        // 640 * 2 = 1290.
        return std::int64_t{origin} + (std::int64_t{last} + 1) * scale;
    };
    // A negative offset is refused even if this rectangle alone would land on the target. A width
    // beyond the pitch would let one row run into the next.
    if (left < 0 || top < 0 || reaches(left, rect.right_x) > target.width ||
        reaches(top, rect.bottom_y) > target.height ||
        std::int64_t{target.width} > static_cast<std::int64_t>(target.pitch_pixels)) {
        return false;
    }
    const auto step = static_cast<std::size_t>(scale);
    const auto width = static_cast<std::size_t>(rect.right_x - rect.left_x + 1);
    const std::size_t row_bytes = width * step * sizeof(std::uint32_t);
    for (int y = rect.top_y; y <= rect.bottom_y; ++y) {
        const std::uint8_t* from =
            screen.pixels() + static_cast<std::size_t>(y) * kRowPixels + rect.left_x;
        // The int products cannot overflow, since the checks above keep them below the target's
        // width and height.
        std::uint32_t* to = target.pixels +
                            static_cast<std::size_t>(top + y * scale) * target.pitch_pixels +
                            static_cast<std::size_t>(left + rect.left_x * scale);
        // The mask keeps a stray index in the table, as in the conversions above.
        if (scale == 1) {
            for (std::size_t i = 0; i < width; ++i) to[i] = colours[from[i] & 0x0F];
        } else if (scale == 2) {
            for (std::size_t i = 0; i < width; ++i)
                to[2 * i] = to[2 * i + 1] = colours[from[i] & 0x0F];
        } else {
            for (std::size_t i = 0; i < width; ++i)
                std::fill_n(to + i * step, step, colours[from[i] & 0x0F]);
        }
        // The other rows of the square are copies of the first.
        for (std::size_t k = 1; k < step; ++k)
            std::memcpy(to + k * target.pitch_pixels, to, row_bytes);
    }
    return true;
}

}  // namespace rivo
