// The typed SPEED line rule on any line: a line is taken only when it holds one number that
// single precision can keep, with nothing after it but blanks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "base/failure.hpp"
#include "core/number_entry.hpp"
#include "base/text.hpp"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool blank_from(std::string_view line, std::size_t from) {
    for (std::size_t i = from; i < line.size(); ++i) {
        if (!is_blank(line[i])) return false;
    }
    return true;
}

bool fits_single(double value) {
    try {
        rivo::to_single(value);
        return true;
    } catch (const rivo::Failure&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto accepted = rivo::accept_number_line(line);
    const rivo::NumberScan scan = rivo::scan_number(line);
    RIVO_FUZZ_CHECK(scan.end <= line.size());

    if (blank_from(line, 0)) {
        RIVO_FUZZ_CHECK(accepted && *accepted == 0);
    }
    if (accepted) {
        const double value = *accepted;
        RIVO_FUZZ_CHECK(std::isfinite(value));
        RIVO_FUZZ_CHECK(std::fabs(value) <= std::numeric_limits<float>::max());
        RIVO_FUZZ_CHECK(static_cast<double>(static_cast<float>(value)) == value);
        RIVO_FUZZ_CHECK(blank_from(line, scan.end));
        RIVO_FUZZ_CHECK(value == static_cast<double>(static_cast<float>(scan.value)));
    } else {
        // Refused: something other than blanks after the number, no number at all, or a
        // number that single precision cannot hold.
        RIVO_FUZZ_CHECK(!blank_from(line, scan.end) || !scan.has_digits ||
                        !fits_single(scan.value));
    }
    // Blanks typed after the line change nothing.
    RIVO_FUZZ_CHECK(rivo::accept_number_line(line + " \t") == accepted);
    return 0;
}
