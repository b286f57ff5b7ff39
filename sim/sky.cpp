#include "sim/sky.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rivo::sim {

namespace {
constexpr int kSlots = 18;  // about ten of them above the horizon at a time
constexpr int kHighestPrn = 32;
constexpr double kDegree = std::numbers::pi / 180.0;

// Time below the horizon between two passes of a slot, as a share of the pass.
double gap_ratio(Random& random) {
    return random.uniform(0.7, 0.9);
}
}  // namespace

double level_for_elevation(double elevation_deg) {
    return 31.0 + 17.0 * std::sin(std::clamp(elevation_deg, 0.0, 90.0) * kDegree);
}

Sky::Sky(Random& random, double pass_s) : pass_s_(pass_s) {
    slots_.resize(kSlots);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.level_noise = Wander{0, 0, 90, 1.2};
        // Spread the slots evenly over their pass-and-gap cycle (with some jitter), so that the
        // sky is populated from the start and the number in view stays near its average, as
        // with a real constellation whose orbits are spaced on purpose.
        plan_pass(random, slot, 0);
        const double gap_s = slot.duration_s * gap_ratio(random);
        const double share = (static_cast<double>(i) + random.uniform()) / kSlots;
        const double phase_s = share * (slot.duration_s + gap_s);
        slot.start_s = phase_s < slot.duration_s ? -phase_s : slot.duration_s + gap_s - phase_s;
    }
}

int Sky::unused_prn(Random& random) const {
    std::vector<int> free;
    for (int prn = 1; prn <= kHighestPrn; ++prn) {
        const bool used = std::any_of(slots_.begin(), slots_.end(),
                                      [prn](const Slot& s) { return s.prn == prn; });
        if (!used) free.push_back(prn);
    }
    if (free.empty()) return 0;
    return free[random.below(free.size())];
}

void Sky::plan_pass(Random& random, Slot& slot, double start_s) {
    slot.prn = 0;  // so that the slot's own number is free to be drawn again
    slot.prn = unused_prn(random);
    slot.start_s = start_s;
    slot.duration_s = pass_s_ * random.uniform(0.85, 1.15);
    slot.rise_azimuth_deg = random.uniform(0, 360);
    slot.sweep_deg = random.uniform(90, 220) * (random.uniform() < 0.5 ? -1 : 1);
    slot.peak_elevation_deg = random.uniform(12, 88);
}

void Sky::step(Random& random, double dt_s) {
    now_s_ += dt_s;
    for (Slot& slot : slots_) {
        slot.level_noise.step(random, dt_s);
        if (now_s_ >= slot.start_s + slot.duration_s) {
            const double gap_s = slot.duration_s * gap_ratio(random);
            plan_pass(random, slot, slot.start_s + slot.duration_s + gap_s);
        }
    }
}

std::optional<SatelliteView> Sky::view_of(const Slot& slot) const {
    const double progress = (now_s_ - slot.start_s) / slot.duration_s;
    if (progress <= 0 || progress >= 1) return std::nullopt;
    SatelliteView view;
    view.prn = slot.prn;
    view.elevation_deg = slot.peak_elevation_deg * std::sin(std::numbers::pi * progress);
    const double azimuth_deg = std::fmod(slot.rise_azimuth_deg + slot.sweep_deg * progress, 360.0);
    view.azimuth_deg = azimuth_deg < 0 ? azimuth_deg + 360.0 : azimuth_deg;
    view.level = level_for_elevation(view.elevation_deg) + slot.level_noise.value;
    return view;
}

std::vector<SatelliteView> Sky::visible() const {
    std::vector<SatelliteView> views;
    for (const Slot& slot : slots_) {
        if (auto view = view_of(slot)) views.push_back(*view);
    }
    return views;
}

}  // namespace rivo::sim
