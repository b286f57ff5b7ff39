#include "sim/conditions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rivo::sim {

namespace {
constexpr double kRealPass_s = 5 * 3600.0;  // a satellite crosses a real sky in hours
constexpr double kFastPass_s = 8 * 60.0;    // ... and in minutes in the "satellites" scenario
constexpr double kAcquisition_s = 6;        // a reacquiring receiver adds one satellite this often
constexpr double kAlmanacAt_s = 30;         // after power-up it knows the sky from here on
constexpr double kTrackingFrom_s = 60;      // ... and starts tracking from here on
constexpr double kSwingPeriod_s = 6 * 3600.0;  // the room's temperature cycle seen in the EFC

double pass_for(Scenario scenario) {
    return scenario == Scenario::satellites ? kFastPass_s : kRealPass_s;
}

// Fraction of the way a value relaxes towards its target in dt with time constant tau.
double relax(double dt_s, double tau_s) {
    return 1.0 - std::exp(-dt_s / tau_s);
}
}  // namespace

Conditions::Conditions(Scenario scenario, std::uint64_t seed)
    : scenario_(scenario),
      random_(seed),
      sky_(random_, pass_for(scenario)),
      state_(lock_state_at(scenario, 0)) {
    pps_noise_ = Wander{0, 0, 20, 2.0};
    efc_noise_ = Wander{0, 0, 300, 4.0};
    hold_drift_ns_per_s_ = random_.uniform(0.01, 0.03) * (random_.uniform() < 0.5 ? -1 : 1);
    efc_base_ = random_.uniform(-30000, 30000);
    efc_aging_per_s_ = random_.uniform(-0.02, 0.02);
    efc_swing_ = random_.uniform(100, 400);
    efc_swing_phase_ = random_.uniform(0, 2 * std::numbers::pi);
    efc_steered_ = efc_target();
    position_.latitude_deg = random_.uniform(-60, 60);
    position_.longitude_deg = random_.uniform(-180, 180);
    position_.altitude_m = random_.uniform(-20, 1500);

    if (state_ == LockState::power_up) {
        // A cold oscillator far from its steered value and a time error of hundreds of ns.
        efc_steered_ -= random_.uniform(1500, 3000);
        pps_bias_ns_ = random_.uniform(200, 600);
    } else {
        update_channels(sky_.visible(), true);
    }
}

double Conditions::efc_target() const {
    const double t = time_s();
    return efc_base_ + efc_aging_per_s_ * t +
           efc_swing_ * std::sin(2 * std::numbers::pi * t / kSwingPeriod_s + efc_swing_phase_);
}

void Conditions::advance_to(double time_s) {
    if (!(time_s >= 0)) return;  // NaN and negative times move nothing
    while ((ticks_ + 1) * kTick_s <= time_s) step();
}

void Conditions::update_channels(const std::vector<SatelliteView>& visible, bool may_acquire_all) {
    const bool tracking =
        state_ != LockState::hold && !(state_ == LockState::power_up && time_s() < kTrackingFrom_s);
    auto trackable = [&](int prn) {
        return std::any_of(visible.begin(), visible.end(), [&](const SatelliteView& v) {
            return v.prn == prn && v.elevation_deg >= kElevationMask_deg;
        });
    };
    for (int& prn : channel_prn_) {
        if (prn != 0 && (!tracking || !trackable(prn))) prn = 0;
    }
    if (!tracking) return;

    // Free channels take the highest untracked satellites, all at once when the receiver
    // already knows the sky, one at a time while it reacquires.
    std::vector<SatelliteView> candidates;
    for (const SatelliteView& v : visible) {
        const bool taken =
            std::find(channel_prn_.begin(), channel_prn_.end(), v.prn) != channel_prn_.end();
        if (!taken && v.elevation_deg >= kElevationMask_deg) candidates.push_back(v);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const SatelliteView& a, const SatelliteView& b) {
                  return a.elevation_deg > b.elevation_deg;
              });
    auto next = candidates.begin();
    for (int& prn : channel_prn_) {
        if (prn != 0 || next == candidates.end()) continue;
        if (!may_acquire_all) {
            if (time_s() < next_acquisition_s_) break;
            next_acquisition_s_ = time_s() + kAcquisition_s;
        }
        prn = (next++)->prn;
    }
}

void Conditions::step() {
    ++ticks_;
    const double dt = kTick_s;
    const LockState before = state_;
    state_ = lock_state_at(scenario_, time_s());
    if (state_ == LockState::hold && before != LockState::hold) holdover_s_ = 0;

    sky_.step(random_, dt);
    pps_noise_.step(random_, dt);
    efc_noise_.step(random_, dt);

    switch (state_) {
        case LockState::locked:
            pps_bias_ns_ += (0 - pps_bias_ns_) * relax(dt, 300);
            efc_steered_ += (efc_target() - efc_steered_) * relax(dt, 30);
            break;
        case LockState::recover:
            pps_bias_ns_ += (0 - pps_bias_ns_) * relax(dt, 60);
            efc_steered_ += (efc_target() - efc_steered_) * relax(dt, 90);
            break;
        case LockState::hold:
            // Free running: the steering is frozen and the time error drifts away.
            pps_bias_ns_ += hold_drift_ns_per_s_ * dt + 0.05 * random_.normal();
            holdover_s_ += dt;
            break;
        case LockState::power_up:
            pps_bias_ns_ += 0.5 * random_.normal();
            efc_steered_ += (efc_target() - efc_steered_) * relax(dt, 600);
            break;
    }

    const bool reacquiring = state_ != LockState::locked;
    update_channels(sky_.visible(), !reacquiring);
}

Reading Conditions::reading() const {
    Reading r = position_;
    r.time_s = time_s();
    r.state = state_;
    r.pps_offset_ns = pps_bias_ns_ + pps_noise_.value;
    // The steering holds still in holdover, so its noise does too.
    r.efc = efc_steered_ + (state_ == LockState::hold ? 0 : efc_noise_.value);
    r.holdover_s = holdover_s_;

    const std::vector<SatelliteView> visible = sky_.visible();
    const bool knows_sky = !(state_ == LockState::power_up && time_s() < kAlmanacAt_s);
    r.visible = knows_sky ? static_cast<int>(visible.size()) : 0;
    for (int i = 0; i < kChannels; ++i) {
        const int prn = channel_prn_[static_cast<std::size_t>(i)];
        if (prn == 0) continue;
        for (const SatelliteView& v : visible) {
            if (v.prn == prn) r.channels[static_cast<std::size_t>(i)] = v;
        }
        ++r.tracked;
    }
    r.survey_fraction =
        scenario_ == Scenario::power_up ? std::min(1.0, time_s() / kFirstLockAt_s) : 1.0;
    return r;
}

}  // namespace rivo::sim
