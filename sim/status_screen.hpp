#pragma once

#include <string>
#include <string_view>

#include "sim/conditions.hpp"

namespace rivo::sim {

// The receiver's status screen: 24 lines of exactly 78 characters, each followed by carriage
// return and line feed. Every field a monitor cuts out lies at a fixed line and column.
inline constexpr int kScreenLines = 24;
inline constexpr int kLineChars = 78;

// Where the fields stand (line, first column, width; lines and columns count from 1).
struct Field {
    int line;
    int column;
    int width;
};
inline constexpr int kStateMarkerColumn = 2;  // ">>" on the row of the current state
inline constexpr int kLockedLine = 4;         // then RECOVER, HOLD and PWR UP on lines 5-7
inline constexpr Field kPpsOffset{5, 56, 4};  // nanoseconds, right aligned, then "ns"
inline constexpr Field kTracked{11, 11, 3};
inline constexpr Field kVisible{11, 33, 3};
inline constexpr int kFirstSatelliteLine = 13;  // channel rows on lines 13-20, columns 2-19
inline constexpr int kSatelliteColumn = 2;
inline constexpr Field kUtcClock{12, 56, 23};
inline constexpr Field kPositionMode{16, 56, 16};
inline constexpr Field kLatitude{18, 56, 16};
inline constexpr Field kLongitude{19, 56, 16};
inline constexpr Field kAltitude{20, 56, 18};
inline constexpr Field kHealth{23, 2, 77};
inline constexpr Field kUptime{24, 2, 25};

// What the screen shows besides the reading: the wall clock at switch-on and the scenario.
struct ScreenContext {
    double switched_on_unix_s = 0;
    std::string_view scenario = "steady";
};

std::string status_screen(const Reading& reading, const ScreenContext& context);

// One row of the satellite table, 18 characters: PRN in 1-4, elevation in 7-8, azimuth in
// 10-12, signal level in 16-18; blank for an idle channel.
std::string satellite_row(const SatelliteView& satellite);

// The answer line to the EFC query: a blank, then the signed value right aligned in six
// characters (" +1234" becomes "  +1234"), so that characters 2-7 of the answer hold exactly
// the signed value; then carriage return and line feed.
std::string efc_answer(double efc);

}  // namespace rivo::sim
