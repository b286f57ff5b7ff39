#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/random.hpp"
#include "sim/scenario.hpp"
#include "sim/sky.hpp"

namespace rivo::sim {

inline constexpr int kChannels = 8;              // rows of the satellite table
inline constexpr double kElevationMask_deg = 5;  // lower satellites are seen but not tracked
inline constexpr double kTick_s = 1;             // the receiver's inner clock steps once a second

// Everything the receiver reports at one moment.
struct Reading {
    double time_s = 0;  // since the receiver was switched on
    LockState state = LockState::locked;
    double pps_offset_ns = 0;
    double efc = 0;  // oscillator control value, in DAC steps
    int tracked = 0;
    int visible = 0;
    std::array<SatelliteView, kChannels> channels{};  // prn 0 marks an idle channel
    double latitude_deg = 0;
    double longitude_deg = 0;
    double altitude_m = 0;
    double survey_fraction = 1;  // 1 once the antenna position is known
    double holdover_s = 0;       // length of the current (or last) holdover
};

// The receiver's inner life: lock state, time error, oscillator steering and the satellites it
// tracks, advanced in whole ticks from its switch-on so that a reading depends on the scenario,
// the seed and the time alone, never on when or how often it is asked.
class Conditions {
  public:
    Conditions(Scenario scenario, std::uint64_t seed);

    // Moves on to the tick at or before time_s; earlier times leave it where it is.
    void advance_to(double time_s);
    Reading reading() const;
    double time_s() const { return ticks_ * kTick_s; }

  private:
    void step();
    void update_channels(const std::vector<SatelliteView>& visible, bool may_acquire_all);
    double efc_target() const;

    Scenario scenario_;
    Random random_;
    Sky sky_;
    long long ticks_ = 0;
    LockState state_;

    Wander pps_noise_;
    double pps_bias_ns_ = 0;
    double hold_drift_ns_per_s_ = 0;

    Wander efc_noise_;
    double efc_base_ = 0;
    double efc_aging_per_s_ = 0;
    double efc_swing_ = 0;
    double efc_swing_phase_ = 0;
    double efc_steered_ = 0;

    std::array<int, kChannels> channel_prn_{};
    double next_acquisition_s_ = 0;
    double holdover_s_ = 0;
    Reading position_;  // the fixed antenna position, kept in a Reading's fields
};

}  // namespace rivo::sim
