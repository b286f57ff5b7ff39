#include "sim/scenario.hpp"

#include <cmath>

namespace rivo::sim {

std::optional<Scenario> scenario_named(std::string_view name) {
    if (name == "steady") return Scenario::steady;
    if (name == "power-up") return Scenario::power_up;
    if (name == "holdover") return Scenario::holdover;
    if (name == "satellites") return Scenario::satellites;
    return std::nullopt;
}

std::string_view scenario_name(Scenario scenario) {
    switch (scenario) {
        case Scenario::steady:
            return "steady";
        case Scenario::power_up:
            return "power-up";
        case Scenario::holdover:
            return "holdover";
        case Scenario::satellites:
            return "satellites";
    }
    return "steady";
}

std::string_view scenario_names() {
    return "steady, power-up, holdover, satellites";
}

LockState lock_state_at(Scenario scenario, double time_s) {
    switch (scenario) {
        case Scenario::steady:
        case Scenario::satellites:
            return LockState::locked;
        case Scenario::power_up:
            if (time_s < kWarmUpEnd_s) return LockState::power_up;
            if (time_s < kFirstLockAt_s) return LockState::recover;
            return LockState::locked;
        case Scenario::holdover: {
            const double in_cycle_s = std::fmod(time_s < 0 ? 0 : time_s, kHoldoverCycle_s);
            if (in_cycle_s < kHoldoverStart_s) return LockState::locked;
            if (in_cycle_s < kRecoverStart_s) return LockState::hold;
            if (in_cycle_s < kRelockAt_s) return LockState::recover;
            return LockState::locked;
        }
    }
    return LockState::locked;
}

}  // namespace rivo::sim
