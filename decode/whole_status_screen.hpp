#pragma once

#include <algorithm>
#include <string_view>

#include "decode/status_fields.hpp"
#include "receiver/status_layout.hpp"

namespace rivo {

// The last position of the reply buffer that any field of the status screen is read from
// (positions count from 1): the end of the field that ends last, repeated rows included.
constexpr long long last_status_position_read() {
    using namespace receiver;
    const auto end = [](BufferSlice at) { return at.position + at.length - 1; };
    const long long ends[] = {
        end(in_buffer(field::kLockMarker, field::kLockRows - 1)),
        end(in_buffer(field::kLockWord)),
        end(in_buffer(field::kPpsOffset)),
        end(in_buffer(field::kTracked)),
        end(in_buffer(field::kInView)),
        end(status_field::kReceiverTimeCut),
        end(in_buffer(field::kSatellite, field::kSatelliteRows - 1)),
        end(in_buffer(field::kPositionMode)),
        end(in_buffer(field::kLatitude)),
        end(in_buffer(field::kLongitude)),
        end(in_buffer(field::kAltitude)),
        end(in_buffer(field::kHealth)),
        end(in_buffer(field::kUptime)),
    };
    return *std::max_element(std::begin(ends), std::end(ends));
}
// The uptime field, line 24 column 26, is the one that ends last.
static_assert(last_status_position_read() == 1843);

// The length of the whole screen in the reply buffer: every line with its carriage return.
inline constexpr long long kWholeScreenChars = receiver::kStatusLines * receiver::kBufferLineStride;
static_assert(kWholeScreenChars >= last_status_position_read());

// Whether a reply has the whole status screen's shape: each of its 24 lines ends in a carriage
// return at its place (every 79th character) and holds none elsewhere. A reply merely long
// enough is not one: cut by a hang-up and joined with what came next, it reaches every field
// with the screen shifted, and a shifted lock marker reads as no state. One that is not whole
// (the clear command's exchange after start-up or a speed change, a reply cut short) still
// draws what its fields give, but its values are not data.
constexpr bool holds_whole_status_screen(std::string_view reply) {
    if (static_cast<long long>(reply.size()) < kWholeScreenChars) return false;
    for (long long i = 0; i < kWholeScreenChars; ++i) {
        const bool line_end = (i + 1) % receiver::kBufferLineStride == 0;
        if ((reply[static_cast<std::size_t>(i)] == '\r') != line_end) return false;
    }
    return true;
}

}  // namespace rivo
