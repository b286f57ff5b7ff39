#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text and number rules shared by every reader of outside text: the settings file, the typed
// SPEED line and the receiver's replies. Texts are byte strings, positions count from 1.
namespace rivo {

// Characters p .. p+n-1 of text; shorter when the text ends earlier, empty past its end.
// Never fails, whatever p and n are (p < 1 counts from 1, n < 1 gives the empty text).
std::string slice(std::string_view text, long long position, long long length);

// The last n characters, or the whole text when it is shorter.
std::string last_chars(std::string_view text, long long n);

// True when pattern occurs anywhere in text, compared byte for byte.
bool contains(std::string_view text, std::string_view pattern);

// A message for one line of standard error: line feeds become spaces, trailing spaces go.
std::string one_line(std::string text);

// Whether text is well-formed UTF-8: no stray or missing continuation byte, no overlong form,
// no surrogate, nothing past U+10FFFF.
bool is_utf8(std::string_view text);

// The result of scanning a number at the front of a text.
struct NumberScan {
    double value = 0;         // 0 when no digit was found; may be infinite for huge texts
    std::size_t end = 0;      // index just past the last character that belonged to the number
    bool has_digits = false;  // whether any digit was read
};

// Reads the number a text begins with: leading spaces, tabs and line feeds skipped; "&H" hex,
// "&O" or a lone "&" octal; otherwise an optional sign, digits with at most one point and an
// optional "E"/"D" exponent, with spaces, tabs, carriage returns and line feeds inside ignored.
NumberScan scan_number(std::string_view text);

// The value of scan_number; never fails.
double to_number(std::string_view text);

// Nearest whole number, an exact half going to the even neighbour. Infinite and NaN values
// pass through unchanged.
double whole_number(double value);

// Rounds a double-precision result to single precision for storing; fails with "Overflow"
// beyond the single-precision range (and for NaN, which has no stored form here).
float to_single(double value);

// The whole-number value of a double as a 64-bit integer when it lies within [lo, hi] after
// rounding half to even, else nothing. The only way the program turns a floating value into
// an integer, so no conversion is ever undefined.
std::optional<long long> whole_in_range(double value, long long lo, long long hi);

}  // namespace rivo
