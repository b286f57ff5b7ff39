#include "decode/number_forms.hpp"

#include <cmath>
#include <cstdio>

#include "base/text.hpp"

namespace rivo {

namespace {

constexpr std::size_t kPpsFieldWidth = 6;

// Every float of this magnitude or more is a whole number.
constexpr double kFirstWholeOnlyFloat = 0x1p23;

std::string exact_whole_digits(double whole_magnitude) {
    // glibc prints the exact decimal value of a double, so a float's digits come out in full.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", whole_magnitude);
    return digits;
}

}  // namespace

std::string pps_field(float offset_ns) {
    const bool negative = offset_ns < 0;
    std::string number = negative ? "-" : "";
    const double magnitude = std::fabs(static_cast<double>(offset_ns));
    if (!std::isfinite(magnitude)) {
        number += std::isnan(magnitude) ? "nan" : "inf";
    } else if (magnitude >= kFirstWholeOnlyFloat) {
        number += exact_whole_digits(magnitude) + ".0";
    } else {
        // A float has 24 significant bits, so ten times its value is exact in double and the
        // rounding below sees the true decimal value, halves included.
        const double tenths = std::round(magnitude * 10);
        const long long whole_tenths = whole_in_range(tenths, 0, 1LL << 40).value_or(0);
        number +=
            std::to_string(whole_tenths / 10) + "." + static_cast<char>('0' + whole_tenths % 10);
    }
    if (number.size() <= kPpsFieldWidth) {
        return std::string(kPpsFieldWidth - number.size(), ' ') + number;
    }
    return "%" + number;
}

std::string pps_panel_text(float offset_ns) {
    return "1PPS:  " + pps_field(offset_ns) + " ns";
}

std::string number_form(double value) {
    std::string text = value < 0 ? "-" : " ";
    const double magnitude = std::fabs(value);
    constexpr long long kLargestPlainWhole = 1'000'000'000'000'000LL;
    const auto whole = whole_in_range(magnitude, 0, kLargestPlainWhole);
    if (whole && static_cast<double>(*whole) == magnitude) {
        text += std::to_string(*whole);
    } else {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.7g", magnitude);
        text += digits;
    }
    return text + " ";
}

}  // namespace rivo
