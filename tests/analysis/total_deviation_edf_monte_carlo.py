#!/usr/bin/env python3
"""The equivalent degrees of freedom of the total variance at m = 1 under white FM, by Monte Carlo.

Draws white frequency noise, integrates it to phase (N samples, tau0 = 1), takes the total
variance at m = 1 (the mean of the squared second differences over 2 tau^2; at m = 1 no term
reaches the reflection) and gives edf = 2 E[V]^2 / Var[V] over many trials. The figure is cited
by TotalDeviation.AtOneTau0TakesTheAllanFreedom (total_deviation_test.cpp).

    python3 tests/analysis/total_deviation_edf_monte_carlo.py [N] [TRIALS] [SEED]
"""
import random
import statistics
import sys


def total_variance_m1(x):
    terms = [x[i - 1] - 2 * x[i] + x[i + 1] for i in range(1, len(x) - 1)]
    return sum(d * d for d in terms) / (2 * len(terms))


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1065)
    values = []
    for _ in range(trials):
        x, phase = [0.0], 0.0
        for _ in range(n - 1):
            phase += rng.gauss(0.0, 1.0)
            x.append(phase)
        values.append(total_variance_m1(x))
    mean = statistics.fmean(values)
    variance = statistics.variance(values)
    print(f"N {n}, {trials} trials: edf {2 * mean * mean / variance:.1f}"
          f" (b T / tau with b = 1.50: {1.5 * (n - 1):.1f})")


if __name__ == "__main__":
    main()
