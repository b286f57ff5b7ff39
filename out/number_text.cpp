#include "out/number_text.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "host/text.hpp"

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

std::string utc_iso8601_ms(double utc_s) {
    constexpr long long kLastMs = 253402300799999;  // 9999-12-31T23:59:59.999Z
    const long long ms = whole_in_range(std::floor(utc_s * 1000.0), 0, kLastMs).value_or(0);
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[40];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string text(buffer, length);
    const long long fraction = ms % 1000;
    text += '.';
    text += static_cast<char>('0' + fraction / 100);
    text += static_cast<char>('0' + fraction / 10 % 10);
    text += static_cast<char>('0' + fraction % 10);
    text += 'Z';
    return text;
}

}  // namespace rivo
