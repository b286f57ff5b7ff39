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

// The state of a code; nothing for a code no state has.
constexpr const LockState* lock_state(int code) {
    if (code == kNoStateMarked.code) return &kNoStateMarked;
    for (const LockState& state : kLockStates) {
        if (state.code == code) return &state;
    }
    return nullptr;
}

// "LOCKED", "RECOVER", "HOLD", "PWR UP", "WAIT": the screen's word without its padding; "?" for
// a code no state has.
constexpr std::string_view lock_word(int code) {
    const LockState* state = lock_state(code);
    if (state == nullptr) return "?";
    std::string_view word = state->word;
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    return word;
}

// "locked", "recover", "hold", "power_up", "wait"; "unknown" for a code no state has.
constexpr std::string_view lock_key(int code) {
    const LockState* state = lock_state(code);
    return state == nullptr ? "unknown" : state->key;
}

static_assert(lock_state(kLockedCode) == &kLockStates[0]);
static_assert(lock_word(1) == "PWR UP" && lock_word(0) == "WAIT" && lock_word(5) == "?");

}  // namespace rivo::receiver
