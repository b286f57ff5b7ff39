#pragma once

// Where the status update finds its fields in the reply buffer. The receiver's status screen
// arrives as lines of exactly 78 characters, each followed by a carriage return, so status
// line L, column C lies at position 79 * (L - 1) + C (positions count from 1).
namespace rivo::status_field {

inline constexpr long long kLineStride = 79;

// Four marker rows, one per lock state, each 4 characters: ">>" marks the current state.
inline constexpr long long kLockedMarker = 239;
inline constexpr long long kMarkerLength = 4;
inline constexpr int kMarkerRows = 4;

inline constexpr long long kPps = 372;  // 1PPS offset in ns, possibly ending in "n"
inline constexpr long long kPpsLength = 4;

inline constexpr long long kTrack = 801;  // satellites tracked
inline constexpr long long kView = 823;   // satellites in view
inline constexpr long long kCountLength = 3;

// The last 23 characters of line 12, its carriage return and the first character of line 13.
inline constexpr long long kMaskLine = 925;
inline constexpr long long kMaskLineLength = 25;

inline constexpr long long kFirstSatellite = 950;  // eight rows, one status line apart
inline constexpr long long kSatelliteLength = 18;
inline constexpr int kSatelliteRows = 8;

inline constexpr long long kPosition = 1241;
inline constexpr long long kLatitude = 1399;
inline constexpr long long kLongitude = 1478;
inline constexpr long long kCoordinateLength = 16;
inline constexpr long long kAltitude = 1557;
inline constexpr long long kAltitudeLength = 18;

inline constexpr long long kLine23 = 1740;  // line 23 without its first column
inline constexpr long long kLine23Length = 77;
inline constexpr long long kLine24 = 1819;
inline constexpr long long kLine24Length = 25;

}  // namespace rivo::status_field
