// Number conversion, whole-number rounding, storing in single precision and the checked
// conversion to an integer, on any text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "base/failure.hpp"
#include "base/text.hpp"

namespace {

struct Range {
    long long lo;
    long long hi;
};

constexpr Range kRanges[] = {
    {0, 0},
    {0, 255},
    {-32768, 32767},
    {1, 86400},
    {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
    {(1LL << 53) + 1, (1LL << 53) + 3},
    {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()},
};

void check_whole_number(double value) {
    const double whole = rivo::whole_number(value);
    if (!std::isfinite(value)) {
        RIVO_FUZZ_CHECK(std::isnan(value) ? std::isnan(whole) : whole == value);
        return;
    }
    RIVO_FUZZ_CHECK(std::floor(whole) == whole);
    RIVO_FUZZ_CHECK(std::fabs(whole - value) <= 0.5);
    if (std::fabs(whole - value) == 0.5) RIVO_FUZZ_CHECK(std::fmod(whole, 2.0) == 0.0);
}

void check_single(double value) {
    try {
        const float stored = rivo::to_single(value);
        RIVO_FUZZ_CHECK(std::isfinite(stored));
        // Rounded to the nearest single: no further away than half a step at that size.
        const double step = std::fabs(static_cast<double>(std::nextafter(stored, INFINITY)) -
                                      static_cast<double>(stored));
        RIVO_FUZZ_CHECK(std::fabs(static_cast<double>(stored) - value) <= step);
    } catch (const rivo::Failure& failure) {
        RIVO_FUZZ_CHECK(std::string_view(failure.what()) == rivo::message::kOverflow);
        RIVO_FUZZ_CHECK(!(std::fabs(value) < std::numeric_limits<float>::max()));
    }
}

void check_whole_in_range(double value) {
    for (const Range& range : kRanges) {
        const auto whole = rivo::whole_in_range(value, range.lo, range.hi);
        if (!whole) continue;
        RIVO_FUZZ_CHECK(*whole >= range.lo && *whole <= range.hi);
        RIVO_FUZZ_CHECK(static_cast<double>(*whole) == rivo::whole_number(value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rivo::NumberScan scan = rivo::scan_number(text);
    RIVO_FUZZ_CHECK(scan.end <= text.size());
    RIVO_FUZZ_CHECK(!std::isnan(scan.value));
    if (!scan.has_digits) RIVO_FUZZ_CHECK(scan.value == 0);
    RIVO_FUZZ_CHECK(rivo::to_number(text) == scan.value);

    // The number is made of the characters up to scan.end alone.
    const rivo::NumberScan front = rivo::scan_number(text.substr(0, scan.end));
    RIVO_FUZZ_CHECK(front.end == scan.end);
    RIVO_FUZZ_CHECK(front.value == scan.value);
    RIVO_FUZZ_CHECK(front.has_digits == scan.has_digits);

    check_whole_number(scan.value);
    check_single(scan.value);
    check_whole_in_range(scan.value);
    return 0;
}
