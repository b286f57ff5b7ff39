#pragma once

#include <optional>
#include <string_view>

namespace rivo::sim {

// What the simulated receiver goes through over the hours of a run.
enum class Scenario {
    steady,      // locked all the time
    power_up,    // warming up, then recovering, then locked after a few minutes
    holdover,    // locked, then an hour-long cycle of losing the sky, holding and recovering
    satellites,  // locked, with satellites rising and setting within minutes
};

// The four states the receiver's status screen marks with ">>".
enum class LockState { locked, recover, hold, power_up };

std::optional<Scenario> scenario_named(std::string_view name);
std::string_view scenario_name(Scenario scenario);
// "steady, power-up, holdover, satellites", for messages and --help.
std::string_view scenario_names();

// The lock state the scenario prescribes at a time since the receiver was switched on.
LockState lock_state_at(Scenario scenario, double time_s);

// Timeline figures, named so that tests and the help text agree with the model.
inline constexpr double kWarmUpEnd_s = 180;       // power-up: PWR UP until here
inline constexpr double kFirstLockAt_s = 480;     // power-up: RECOVER until here
inline constexpr double kHoldoverCycle_s = 3600;  // holdover: the cycle repeats every hour
inline constexpr double kHoldoverStart_s = 900;   // ... HOLD from here in each cycle
inline constexpr double kRecoverStart_s = 1800;   // ... RECOVER from here
inline constexpr double kRelockAt_s = 2100;       // ... LOCKED again from here

}  // namespace rivo::sim
