#pragma once

#include <array>
#include <optional>
#include <vector>

#include "sim/random.hpp"

namespace rivo::sim {

// One satellite as the receiver sees it at a moment.
struct SatelliteView {
    int prn = 0;
    double elevation_deg = 0;  // above the horizon
    double azimuth_deg = 0;    // 0 north, 90 east, in [0, 360)
    double level = 0;          // signal level, about 30 low in the sky to 50 overhead
};

// The sky over the antenna: a fixed number of orbit slots, each carrying one satellite across
// the sky in a pass (rising, culminating, setting) and then, after a while below the horizon,
// a fresh satellite on a new pass. Motion along a pass is smooth; the sky moves in steps of
// one tick so that its state depends on the seed and the time alone.
class Sky {
  public:
    // pass_s: how long a typical pass lasts (hours for a real sky, minutes to watch it move).
    Sky(Random& random, double pass_s);

    void step(Random& random, double dt_s);

    // Satellites above the horizon.
    std::vector<SatelliteView> visible() const;

  private:
    struct Slot {
        int prn = 0;
        double start_s = 0;     // when the current (or next) pass begins
        double duration_s = 0;  // length of that pass
        double rise_azimuth_deg = 0;
        double sweep_deg = 0;  // azimuth travelled from rise to set, signed
        double peak_elevation_deg = 0;
        Wander level_noise;
    };
    void plan_pass(Random& random, Slot& slot, double start_s);
    int unused_prn(Random& random) const;
    std::optional<SatelliteView> view_of(const Slot& slot) const;

    std::vector<Slot> slots_;
    double pass_s_;
    double now_s_ = 0;
};

// Signal level for an elevation, before its slow noise: low satellites are weaker.
double level_for_elevation(double elevation_deg);

}  // namespace rivo::sim
