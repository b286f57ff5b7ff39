#include "sim/random.hpp"

#include <cmath>
#include <numbers>

namespace rivo::sim {

std::uint64_t Random::next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Random::uniform() {
    // The top 53 bits give every double in [0, 1) on a uniform grid.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::normal() {
    // Box-Muller; 1 - uniform() lies in (0, 1], so the logarithm is finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    return radius * std::cos(2.0 * std::numbers::pi * uniform());
}

std::uint64_t Random::below(std::uint64_t count) {
    return count == 0 ? 0 : next() % count;
}

void Wander::step(Random& random, double dt_s) {
    const double keep = std::exp(-dt_s / pull_time_s);
    const double kick = spread * std::sqrt(1.0 - keep * keep);
    value = mean + (value - mean) * keep + kick * random.normal();
}

}  // namespace rivo::sim
