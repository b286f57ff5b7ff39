#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "receiver/lock_states.hpp"

// The receiver's status screen: 24 lines of exactly 78 characters, each ended by a carriage
// return and a line feed, with every field at a fixed line and column. The receiver model writes
// its screen from this table, and the monitor cuts its fields out of the reply buffer by it.
namespace rivo::receiver {

inline constexpr int kStatusLines = 24;
inline constexpr int kStatusLineChars = 78;

// A field of the status screen: its line, first column and width (lines and columns count
// from 1). A field that repeats on the lines below (one row per line) names its first row.
struct Field {
    int line;
    int column;
    int width;
};

// The status screen's fields, named by what they hold.
namespace field {
// Lock state: four rows, one per state, in the order of kLockStates (receiver/lock_states.hpp);
// ">>" in the first two characters of a marker marks the current state, whose word stands at
// kLockWord.
inline constexpr Field kLockMarker{4, 2, 4};
inline constexpr Field kLockWord{4, 5, 7};
inline constexpr int kLockRows = 4;
inline constexpr Field kPpsOffset{5, 56, 4};  // nanoseconds, right aligned, possibly ending in "n"
inline constexpr Field kTracked{11, 11, 3};   // satellites tracked
inline constexpr Field kInView{11, 33, 3};    // satellites in view
inline constexpr Field kReceiverTime{12, 56, 23};  // the receiver's date and time, to line end
// The satellite table: one row per channel (kSatelliteRow gives the parts of a row).
inline constexpr Field kSatellite{13, 2, 18};
inline constexpr int kSatelliteRows = 8;
inline constexpr Field kPositionMode{16, 56, 16};  // surveying or holding a fixed position
inline constexpr Field kLatitude{18, 56, 16};
inline constexpr Field kLongitude{19, 56, 16};
inline constexpr Field kAltitude{20, 56, 18};
inline constexpr Field kHealth{23, 2, 77};  // the alarm and check line
inline constexpr Field kUptime{24, 2, 25};
}  // namespace field

// The parts of one satellite row, by character within the row (counted from 1): PRN, elevation
// in degrees, azimuth in degrees, signal level, each right aligned; a row of an idle channel is
// blank.
struct RowPart {
    int column;
    int width;
};
namespace satellite_row {
inline constexpr RowPart kPrn{1, 4};
inline constexpr RowPart kElevation{7, 2};
inline constexpr RowPart kAzimuth{10, 3};
inline constexpr RowPart kLevel{16, 3};  // the row's last three characters
}  // namespace satellite_row

static_assert(kLockStates.size() == field::kLockRows);

// The screen as the reply buffer holds it: reply gathering keeps each line's carriage return and
// drops its line feed, so lines follow each other every 79 characters and line L, column C
// stands at position 79 * (L - 1) + C (counted from 1).
inline constexpr long long kBufferLineStride = kStatusLineChars + 1;

// A stretch of the reply buffer: first position (from 1) and length.
struct BufferSlice {
    long long position;
    long long length;
};

// Where row `row` (0 for the first) of a field lies in the reply buffer.
constexpr BufferSlice in_buffer(const Field& f, int row = 0) {
    return {kBufferLineStride * (f.line - 1 + row) + f.column, f.width};
}

// The text of row `row` of a field in the reply buffer: short or empty where the buffer is.
inline std::string field_text(std::string_view buffer, const Field& f, int row = 0) {
    const BufferSlice at = in_buffer(f, row);
    return slice(buffer, at.position, at.length);
}

// The reply-buffer positions of the fields, as every recorded session and test screen has them:
// a change to the table above that moves one of them changes what the monitor reads.
static_assert(in_buffer(field::kLockMarker).position == 239);
static_assert(in_buffer(field::kPpsOffset).position == 372);
static_assert(in_buffer(field::kTracked).position == 801);
static_assert(in_buffer(field::kInView).position == 823);
static_assert(in_buffer(field::kReceiverTime).position == 925);
static_assert(in_buffer(field::kSatellite).position == 950);
static_assert(in_buffer(field::kPositionMode).position == 1241);
static_assert(in_buffer(field::kLatitude).position == 1399);
static_assert(in_buffer(field::kLongitude).position == 1478);
static_assert(in_buffer(field::kAltitude).position == 1557);
static_assert(in_buffer(field::kHealth).position == 1740);
static_assert(in_buffer(field::kUptime).position == 1819);

}  // namespace rivo::receiver
