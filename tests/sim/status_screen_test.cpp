#include "sim/status_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/text.hpp"
#include "receiver/status_layout.hpp"
#include "sim/civil_time.hpp"
#include "tests/sim/monitor_view.hpp"

namespace rivo::sim {
namespace {

using rivo::testing::trimmed_pps;
using rivo::testing::without_line_feeds;

// A reading with every field set to something recognisable.
Reading sample_reading() {
    Reading r;
    r.time_s = 3 * 3600 + 25 * 60 + 7;
    r.state = LockState::locked;
    r.pps_offset_ns = -7.4;
    r.efc = 21345.6;
    r.tracked = 7;
    r.visible = 11;
    r.channels[0] = {12, 45.4, 123.2, 42.6};
    r.channels[1] = {3, 7.0, 359.7, 31.2};
    r.channels[7] = {31, 88.9, 5.0, 49.5};
    r.latitude_deg = 37.5;
    r.longitude_deg = -122.25;
    r.altitude_m = 45.125;
    return r;
}

std::string buffer_for(const Reading& reading) {
    return without_line_feeds(status_screen(reading, {1767225600, "steady"}));
}

TEST(StatusScreen, HasTwentyFourLinesOfSeventyEightCharactersEndedByCrLf) {
    const std::string screen = status_screen(sample_reading(), {});
    using receiver::kStatusLineChars;
    using receiver::kStatusLines;
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(kStatusLines * (kStatusLineChars + 2)));
    for (int line = 0; line < kStatusLines; ++line) {
        const std::string text = screen.substr(static_cast<std::size_t>(line * 80), 80);
        EXPECT_EQ(text.substr(78), "\r\n") << "line " << line + 1;
        EXPECT_EQ(text.substr(0, 78).find_first_of("\r\n"), std::string::npos) << line + 1;
    }
}

TEST(StatusScreen, MarksOnlyTheCurrentStateWithArrowsAtTheMonitorsPositions) {
    const LockState states[] = {LockState::locked, LockState::recover, LockState::hold,
                                LockState::power_up};
    const char* labels[] = {"LOCKED ", "RECOVER", "HOLD   ", "PWR UP "};
    for (int current = 0; current < 4; ++current) {
        Reading reading = sample_reading();
        reading.state = states[current];
        const std::string buffer = buffer_for(reading);
        for (int row = 0; row < 4; ++row) {
            const std::string marker = slice(buffer, 239 + 79 * row, 4);
            EXPECT_EQ(marker.substr(0, 2) == ">>", row == current) << current << " " << row;
            EXPECT_EQ(slice(buffer, 239 + 79 * row + 3, 7), labels[row]);
        }
    }
}

TEST(StatusScreen, OnePpsOffsetReadsBackAsTheRoundedNanoseconds) {
    struct Row {
        double offset_ns;
        const char* field;
        double read;
    };
    const Row rows[] = {{5, "  5n", 5},       {-12.4, "-12n", -12}, {0, "  0n", 0},
                        {123.5, "124n", 124}, {-250, "-99n", -99},  {5000, "999n", 999}};
    for (const Row& row : rows) {
        Reading reading = sample_reading();
        reading.pps_offset_ns = row.offset_ns;
        const std::string buffer = buffer_for(reading);
        EXPECT_EQ(slice(buffer, 372, 4), row.field);
        EXPECT_EQ(slice(buffer, 376, 1), "s");
        EXPECT_EQ(to_number(trimmed_pps(slice(buffer, 372, 4))), row.read);
    }
}

TEST(StatusScreen, CountsAndPositionFieldsStandWhereTheMonitorCutsThem) {
    const std::string buffer = buffer_for(sample_reading());
    EXPECT_EQ(slice(buffer, 801, 3), "  7");
    EXPECT_EQ(slice(buffer, 823, 3), " 11");
    EXPECT_EQ(slice(buffer, 1241, 16), "FIXED POSITION  ");
    EXPECT_EQ(slice(buffer, 1399, 16), "N  37:30:00.000 ");
    EXPECT_EQ(slice(buffer, 1478, 16), "W 122:15:00.000 ");
    EXPECT_EQ(slice(buffer, 1557, 18), "   +45.12 m       ");
    // The clock: the last 23 characters of line 12, its carriage return, column 1 of line 13.
    EXPECT_EQ(slice(buffer, 925, 25), utc_text(1767225600 + 12307) + "\r ");
    EXPECT_EQ(slice(buffer, 925, 23), "2026-01-01 03:25:07 UTC");
    EXPECT_EQ(slice(buffer, 1740, 77), "Alarms: none" + std::string(65, ' '));
    EXPECT_EQ(slice(buffer, 1819, 25), "Uptime 0d 03:25:07       ");
}

TEST(StatusScreen, SatelliteRowsDecodeToElevationAzimuthAndLevel) {
    const std::string buffer = buffer_for(sample_reading());
    struct Row {
        int channel;
        double elevation_deg, azimuth_deg, level;
    };
    const Row rows[] = {{0, 45, 123, 43}, {1, 7, 0, 31}, {7, 89, 5, 50}};
    for (const Row& row : rows) {
        const std::string text = slice(buffer, 950 + 79 * row.channel, 18);
        ASSERT_EQ(text.size(), 18u);
        EXPECT_EQ(to_number(slice(text, 7, 2)), row.elevation_deg) << text;
        EXPECT_EQ(to_number(slice(text, 10, 3)), row.azimuth_deg) << text;
        EXPECT_EQ(to_number(last_chars(text, 3)), row.level) << text;
    }
    EXPECT_EQ(slice(buffer, 950, 18), "  12  45 123    43");
    for (int idle = 2; idle < 7; ++idle) {
        EXPECT_EQ(slice(buffer, 950 + 79 * idle, 18), std::string(18, ' ')) << idle;
    }
}

TEST(StatusScreen, SurveyAndSouthernEasternPositionsKeepTheirWidths) {
    Reading reading = sample_reading();
    reading.survey_fraction = 0.375;
    reading.latitude_deg = -0.000125;
    reading.longitude_deg = 179.9999999;
    const std::string buffer = buffer_for(reading);
    EXPECT_EQ(slice(buffer, 1241, 16), "SURVEY  37%     ");
    EXPECT_EQ(slice(buffer, 1399, 16), "S   0:00:00.450 ");
    EXPECT_EQ(slice(buffer, 1478, 16), "E 180:00:00.000 ");
}

TEST(UtcText, CountsDaysByTheCalendar) {
    EXPECT_EQ(utc_text(0), "1970-01-01 00:00:00 UTC");
    EXPECT_EQ(utc_text(951825599.9), "2000-02-29 11:59:59 UTC");
    EXPECT_EQ(utc_text(1767225600 - 1), "2025-12-31 23:59:59 UTC");
    EXPECT_EQ(utc_text(-5), "1970-01-01 00:00:00 UTC");
    EXPECT_EQ(utc_text(1e300), "9999-12-31 23:59:59 UTC");
    EXPECT_EQ(utc_text(std::nan("")), "1970-01-01 00:00:00 UTC");
}

}  // namespace
}  // namespace rivo::sim
