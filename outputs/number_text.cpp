#include "outputs/number_text.hpp"

#include <charconv>
#include <cmath>

namespace rivo::outputs {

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

}  // namespace rivo::outputs
