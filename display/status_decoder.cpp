#include "display/status_decoder.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "display/status_fields.hpp"
#include "host/failure.hpp"
#include "host/text.hpp"

namespace rivo {

namespace {

constexpr const char* kDivisionByZero = "Division by zero";

// Marker rows in the order they are tested, each with the state it stands for.
constexpr std::array<LockState, status_field::kMarkerRows> kMarkedStates{{
    {4, "LOCKED "},
    {3, "RECOVER"},
    {2, "HOLD   "},
    {1, "PWR UP "},
}};
constexpr LockState kWaiting{0, "WAIT    "};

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
    LockState state = kWaiting;
    for (int i = 0; i < status_field::kMarkerRows; ++i) {
        const std::string row =
            slice(reply, status_field::kLockedMarker + status_field::kLineStride * i,
                  status_field::kMarkerLength);
        if (row.size() >= 2 && row[0] == '>' && row[1] == '>') state = kMarkedStates[i];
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
        trimmed_pps_text(slice(state.reply_buffer, status_field::kPps, status_field::kPpsLength));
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
    state.track_text = slice(state.reply_buffer, status_field::kTrack, status_field::kCountLength);
    state.smoothed_track =
        to_single(smoothed_count_after(state.smoothed_track, to_number(state.track_text)));
}

void decode_view(State& state) {
    state.view_text = slice(state.reply_buffer, status_field::kView, status_field::kCountLength);
    state.smoothed_view =
        to_single(smoothed_count_after(state.smoothed_view, to_number(state.view_text)));
}

void decode_efc(State& state) {
    state.efc_value = to_single(to_number(state.efc_text));
}

}  // namespace rivo
