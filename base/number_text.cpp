#include "base/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rivo {

namespace {

template <typename Number>
std::string shortest_text(Number value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string number_text(float value) {
    return shortest_text(value);
}
std::string number_text(double value) {
    return shortest_text(value);
}

std::string number_text(double value, int significant_digits) {
    // to_chars in the general format with a precision is specified as printf's %g, without
    // its locale: the text does not change with the user's LC_NUMERIC.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                      std::clamp(significant_digits, 1, 17));
    return std::string(buffer, result.ptr);
}

}  // namespace rivo
