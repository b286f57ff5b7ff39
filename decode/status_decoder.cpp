#include "decode/status_decoder.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/failure.hpp"
#include "base/text.hpp"
#include "receiver/status_layout.hpp"

namespace rivo {

namespace {

constexpr const char* kDivisionByZero = "Division by zero";

void drop_last_if(std::string& text, char c) {
    if (!text.empty() && text.back() == c) text.pop_back();
}

}  // namespace

std::string trimmed_pps_text(std::string_view pps_slice) {
    std::string text(pps_slice);
    drop_last_if(text, 'n');
    drop_last_if(text, ' ');
    drop_last_if(text, ' ');
    return text;
}

double smoothed_pps_after(double smoothed_ns, double raw_ns, double chart_column) {
    constexpr double kSettledColumn = 8;
    constexpr double kSettledWeight = 64;
    if (chart_column < kSettledColumn) {
        const double samples = 2 * chart_column;
        if (samples == 0) fail(kDivisionByZero);
        return ((samples - 1) * smoothed_ns + raw_ns) / samples;
    }
    return ((kSettledWeight - 1) * smoothed_ns + raw_ns) / kSettledWeight;
}

double smoothed_count_after(double smoothed, double count) {
    return (count + 2 * smoothed) / 3;
}

LockState decode_lock_state(std::string_view reply) {
    LockState state = receiver::kNoStateMarked;
    for (int i = 0; i < receiver::field::kLockRows; ++i) {
        const std::string row = receiver::field_text(reply, receiver::field::kLockMarker, i);
        if (row.starts_with(receiver::kCurrentStateMark)) {
            state = receiver::kLockStates[static_cast<std::size_t>(i)];
        }
    }
    return state;
}

int efc_fine_bits(double efc_value) {
    const auto whole = whole_in_range(efc_value, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
    if (!whole) fail(message::kOverflow);
    // Unsigned arithmetic is defined modulo 2^64, so its low byte is the two's-complement one.
    return static_cast<int>(static_cast<std::uint64_t>(*whole) & 0xFFu);
}

void decode_pps(State& state) {
    state.pps_text =
        trimmed_pps_text(receiver::field_text(state.reply_buffer, receiver::field::kPpsOffset));
    state.raw_pps = to_single(to_number(state.pps_text));
    state.smoothed_pps =
        to_single(smoothed_pps_after(state.smoothed_pps, state.raw_pps, state.chart_column));
}

void decode_lock_state(State& state) {
    const LockState lock = decode_lock_state(state.reply_buffer);
    state.status_code = to_single(lock.code);
    state.status_word = std::string(lock.word);
}

void decode_track(State& state) {
    state.track_text = receiver::field_text(state.reply_buffer, receiver::field::kTracked);
    state.track_count = to_number(state.track_text);
    state.smoothed_track = to_single(smoothed_count_after(state.smoothed_track, state.track_count));
}

void decode_view(State& state) {
    state.view_text = receiver::field_text(state.reply_buffer, receiver::field::kInView);
    state.view_count = to_number(state.view_text);
    state.smoothed_view = to_single(smoothed_count_after(state.smoothed_view, state.view_count));
}

void decode_efc(State& state) {
    state.efc_value = to_single(to_number(state.efc_text));
}

}  // namespace rivo
