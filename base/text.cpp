#include "base/text.hpp"

#include <cmath>
#include <cstdlib>

#include "base/failure.hpp"

namespace rivo {

std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence's length and the least code point it may stand for (shorter forms of a
        // smaller one are overlong).
        std::size_t length = 0;
        char32_t code = 0, least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string slice(std::string_view text, long long position, long long length) {
    if (length < 1) return {};
    if (position < 1) position = 1;
    const auto size = static_cast<long long>(text.size());
    if (position > size) return {};
    const long long available = size - position + 1;
    const long long count = length < available ? length : available;
    return std::string(
        text.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count)));
}

std::string last_chars(std::string_view text, long long n) {
    if (n < 1) return {};
    const auto size = static_cast<long long>(text.size());
    if (n >= size) return std::string(text);
    return std::string(text.substr(static_cast<std::size_t>(size - n)));
}

bool contains(std::string_view text, std::string_view pattern) {
    return text.find(pattern) != std::string_view::npos;
}

namespace {

bool is_blank_inside_number(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// "&H1F", "&O17", "&17": a whole number in base 16 or 8, with nothing skipped inside.
NumberScan scan_radix(std::string_view text, std::size_t i) {
    NumberScan scan;
    int base = 8;
    ++i;  // the '&'
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
        ++i;
    }
    double value = 0;
    for (; i < text.size(); ++i) {
        const int d = digit_value(text[i], base);
        if (d < 0) break;
        value = value * base + d;
        scan.has_digits = true;
        scan.end = i + 1;
    }
    scan.value = value;
    return scan;
}

}  // namespace

NumberScan scan_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && text[i] == '&') return scan_radix(text, i);

    // Gather the characters of the decimal form into a clean buffer for strtod, which rounds
    // correctly; blanks inside the number are dropped on the way.
    std::string clean;
    clean.reserve(32);
    NumberScan scan;
    enum class Stage { kSign, kMantissa, kExponentSign, kExponent } stage = Stage::kSign;
    bool seen_point = false;
    bool mantissa_digits = false;
    bool exponent_digits = false;
    std::size_t exponent_at = 0;  // where "E" was put into clean, to cut a bare exponent
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_blank_inside_number(c)) continue;
        if (stage == Stage::kSign && (c == '+' || c == '-')) {
            clean.push_back(c);
            stage = Stage::kMantissa;
        } else if ((stage == Stage::kSign || stage == Stage::kMantissa) && is_digit(c)) {
            clean.push_back(c);
            mantissa_digits = true;
            stage = Stage::kMantissa;
        } else if ((stage == Stage::kSign || stage == Stage::kMantissa) && c == '.' &&
                   !seen_point) {
            clean.push_back(c);
            seen_point = true;
            stage = Stage::kMantissa;
        } else if ((stage == Stage::kSign || stage == Stage::kMantissa) &&
                   (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            exponent_at = clean.size();
            clean.push_back('e');
            stage = Stage::kExponentSign;
        } else if (stage == Stage::kExponentSign && (c == '+' || c == '-')) {
            clean.push_back(c);
            stage = Stage::kExponent;
        } else if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && is_digit(c)) {
            clean.push_back(c);
            exponent_digits = true;
            stage = Stage::kExponent;
        } else {
            break;
        }
        scan.end = i + 1;
    }
    scan.has_digits = mantissa_digits;
    if (!mantissa_digits) return scan;
    if (stage == Stage::kExponentSign || (stage == Stage::kExponent && !exponent_digits)) {
        clean.resize(exponent_at);
    }
    scan.value = std::strtod(clean.c_str(), nullptr);
    return scan;
}

double to_number(std::string_view text) {
    return scan_number(text).value;
}

double whole_number(double value) {
    if (!std::isfinite(value)) return value;
    // nearbyint honours the current rounding mode, which the program never changes from
    // round-to-nearest-even.
    return std::nearbyint(value);
}

float to_single(double value) {
    // Doubles from 2^128 - 2^103 up round to infinity in single precision; converting them is
    // outside what C++ defines, so they are refused before the conversion.
    constexpr double kFirstOverflowing = 0x1.ffffffp127;
    if (!(std::fabs(value) < kFirstOverflowing)) fail(message::kOverflow);
    return static_cast<float>(value);
}

std::optional<long long> whole_in_range(double value, long long lo, long long hi) {
    const double whole = whole_number(value);
    // Within these bounds the conversion is defined (NaN fails the test too); the exact
    // comparison with lo and hi is then made on the integer, since their double forms may
    // have been rounded outward.
    if (!(whole > -9.2e18 && whole < 9.2e18)) return {};
    const auto whole_int = static_cast<long long>(whole);
    if (whole_int < lo || whole_int > hi) return {};
    return whole_int;
}

}  // namespace rivo
