#pragma once

#include <cstddef>
#include <span>

// The differences of a phase series whose squares the deviations and the TIE rms sum, each
// taken in long double from the doubles as stored. One definition for every sum that uses
// them, so that a figure computed alone and in a pass with the others is the same to the bit.
namespace rivo::analysis {

inline long double first_difference(std::span<const double> x, std::size_t i, std::size_t m) {
    return static_cast<long double>(x[i + m]) - x[i];
}

inline long double second_difference(std::span<const double> x, std::size_t i, std::size_t m) {
    return x[i + 2 * m] - 2.0L * x[i + m] + x[i];
}

inline long double third_difference(std::span<const double> x, std::size_t i, std::size_t m) {
    return x[i + 3 * m] - 3.0L * x[i + 2 * m] + 3.0L * x[i + m] - x[i];
}

}  // namespace rivo::analysis
