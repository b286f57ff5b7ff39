#pragma once

#include <cstdint>

namespace rivo::sim {

// A small seeded generator (splitmix64) of our own, so that a scenario replays byte for byte
// for a seed on every platform and library version.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // Uniform in [0, 1).
    double uniform();
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Standard normal (mean 0, deviation 1).
    double normal();
    // A whole number in [0, count); count 0 gives 0.
    std::uint64_t below(std::uint64_t count);

  private:
    std::uint64_t state_;
};

// A value that wanders around a mean with noise and is pulled back to it (a discrete
// Ornstein-Uhlenbeck process): the "few nanoseconds of noise" of a locked loop and the slow
// fluctuations of signal levels both look like this.
struct Wander {
    double value = 0;
    double mean = 0;
    double pull_time_s = 60;  // how fast it returns to the mean
    double spread = 1;        // standard deviation it settles to

    void step(Random& random, double dt_s);
};

}  // namespace rivo::sim
