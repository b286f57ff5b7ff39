/*
 * Turns floating-point numbers into text that ignores the locale: the append functions do the
 * writing, the functions returning a string wrap them around an empty one, and the reading texts
 * only choose the digits.
 */
#include "base/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rivo {

namespace {

template <typename Number>
void append_shortest(std::string& out, Number value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

void append_number_text(std::string& out, float value) {
    append_shortest(out, value);
}
void append_number_text(std::string& out, double value) {
    append_shortest(out, value);
}

void append_number_text(std::string& out, double value, int significant_digits) {
    // to_chars in the general format with a precision is specified as printf's %g, without
    // its locale: the text does not change with the user's LC_NUMERIC.
    char buffer[64];
    // The clamp turns 0 or less into one digit; at 17 digits the longest text is 24 characters,
    // which fits the buffer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                      std::clamp(significant_digits, 1, 17));
    out.append(buffer, result.ptr);
}

std::string number_text(float value) {
    std::string text;
    append_number_text(text, value);
    return text;
}
std::string number_text(double value) {
    std::string text;
    append_number_text(text, value);
    return text;
}
std::string number_text(double value, int significant_digits) {
    std::string text;
    append_number_text(text, value, significant_digits);
    return text;
}

std::string reading_text(double value) {
    return number_text(value, 6);
}

// Sixteen digits exceed the 15 a whole value below 1e15 can have, so the general format writes no
// exponent.
std::string whole_reading_text(double value) {
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value))
        return number_text(value, 16);
    return reading_text(value);
}

}  // namespace rivo
