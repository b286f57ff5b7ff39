#pragma once

#include <cstddef>
#include <span>

// The four deviations of a phase series x (seconds, one sample every tau0_s, no gaps) at
// tau = m * tau0_s, written from their definitions:
//   overlapping Allan:     avar  = sum (x[i+2m] - 2x[i+m] + x[i])^2 / (2 tau^2 (N - 2m))
//   modified Allan:        mvar  = sum_j (sum_{i=j}^{j+m-1} (x[i+2m] - 2x[i+m] + x[i]))^2
//                                  / (2 m^2 tau^2 (N - 3m + 1))
//   time:                  tvar  = tau^2 / 3 * mvar                      (seconds squared)
//   overlapping Hadamard:  hvar  = sum (x[i+3m] - 3x[i+2m] + 3x[i+m] - x[i])^2 / (6 tau^2 (N - 3m))
// Each comes with its number of terms; with none the value is NaN.
// Every difference's weights sum to nil, so the phase's mean never enters a sum, and each is
// taken in long double from the doubles as stored.
namespace rivo::analysis {

struct Estimate {
    double value = 0;     // the deviation (NaN without terms)
    long long terms = 0;  // squares averaged
};

// The deviations at one tau and the TIE rms over it (time_interval_error.hpp), from one pass
// over the series: each the same to the bit as computed alone.
struct PhaseFigures {
    Estimate adev, mdev, hdev;
    double tie_rms_s = 0;
};

// A view of one run's phase series, read in place: over a year of reports a copy of the
// series, or running sums over all of it, would be more than the rest of the computation's
// working memory together. The series must outlive the view.
class PhaseSeries {
  public:
    PhaseSeries(std::span<const double> x_s, double tau0_s) : x_(x_s), tau0_s_(tau0_s) {}

    std::size_t size() const { return x_.size(); }
    double tau0_s() const { return tau0_s_; }
    std::span<const double> phase() const { return x_; }

    Estimate adev(std::size_t m) const;
    Estimate mdev(std::size_t m) const;
    Estimate tdev(std::size_t m) const;
    Estimate hdev(std::size_t m) const;
    // All of them at once, for the price of little more than one.
    PhaseFigures figures(std::size_t m) const;

  private:
    std::span<const double> x_;
    double tau0_s_;
};

}  // namespace rivo::analysis
