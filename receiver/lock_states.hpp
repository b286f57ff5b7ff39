#pragma once

#include <array>
#include <string_view>

// The receiver's lock states, once for the whole program: the code the monitor gives each (the
// number on the panel, in the data log and the metrics), the word the status screen shows
// beside its marker row, and the name the JSON documents give it. The decoder, the panel, the
// outputs, the analysis and the simulator all take them from here.
namespace rivo::receiver {

struct LockState {
    int code = 0;
    std::string_view word;  // as the screen shows it, padded to its field
    std::string_view key;   // as a JSON member name
};

// In the order of the status screen's marker rows, one row a state.
inline constexpr std::array<LockState, 4> kLockStates{{
    {4, "LOCKED ", "locked"},
    {3, "RECOVER", "recover"},
    {2, "HOLD   ", "hold"},
    {1, "PWR UP ", "power_up"},
}};
// The mark at the start of the current state's marker row.
inline constexpr std::string_view kCurrentStateMark = ">>";
// What the monitor shows when no marker row is marked.
inline constexpr LockState kNoStateMarked{0, "WAIT    ", "wait"};

// The code of the one state that is lock: every other code is a time without it.
inline constexpr int kLockedCode = 4;
inline constexpr int kHighestLockCode = 4;

// What a code no state has stands for.
inline constexpr LockState kUnknownState{-1, "?", "unknown"};

// The state of a code, or kUnknownState.
constexpr LockState lock_state(int code) {
    if (code == kNoStateMarked.code) return kNoStateMarked;
    for (const LockState& state : kLockStates) {
        if (state.code == code) return state;
    }
    return kUnknownState;
}

// "LOCKED", "RECOVER", "HOLD", "PWR UP", "WAIT": the screen's word without its padding; "?" for
// a code no state has.
constexpr std::string_view lock_word(int code) {
    std::string_view word = lock_state(code).word;
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    return word;
}

// "locked", "recover", "hold", "power_up", "wait"; "unknown" for a code no state has.
constexpr std::string_view lock_key(int code) {
    return lock_state(code).key;
}

static_assert(lock_word(kLockedCode) == "LOCKED" && lock_word(1) == "PWR UP");
static_assert(lock_word(0) == "WAIT" && lock_word(5) == "?" && lock_key(-1) == "unknown");

}  // namespace rivo::receiver
