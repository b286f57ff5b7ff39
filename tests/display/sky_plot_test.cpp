#include "display/sky_plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/display_monitor.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

using testing::DisplayMonitor;
using testing::satellite_row;
using testing::StatusScreenText;

TEST(SatelliteRow, ReadsElevationAzimuthAndSignalFromTheirCharacters) {
    const struct {
        std::string row;
        float signal, azimuth_deg, zenith_distance_deg;
    } cases[] = {
        {satellite_row(12, 45, 123, 40), 20, 123, 45},
        {satellite_row(3, 0, 359, 21), 1, 359, 90},
        {satellite_row(3, 90, 0, 0), -20, 0, 0},
        {std::string(18, ' '), -20, 0, 90},
        {"", -20, 0, 90},
        {"   7  1", -19, 0, 89},  // a short row: its last three characters are "  1"
    };
    for (const auto& c : cases) {
        const SatelliteEntry entry = decode_satellite_row(c.row);
        EXPECT_EQ(entry.signal, c.signal) << '"' << c.row << '"';
        EXPECT_EQ(entry.azimuth_deg, c.azimuth_deg) << '"' << c.row << '"';
        EXPECT_EQ(entry.zenith_distance_deg, c.zenith_distance_deg) << '"' << c.row << '"';
    }
}

class SkyPlot : public ::testing::Test {
  protected:
    void run(const StatusScreenText& screen) {
        d.m.state.reply_buffer = screen.text();
        sky_plot_update(d.m);
    }
    int pixel(int x, int y) const { return d.screen.pixel(x, y); }
    // A radius-1 circle paints the four pixels beside its centre.
    bool ring_of_one(int x, int y, int colour) const {
        return pixel(x - 1, y) == colour && pixel(x + 1, y) == colour &&
               pixel(x, y - 1) == colour && pixel(x, y + 1) == colour;
    }
    int count(int colour, int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) n += pixel(x, y) == colour;
        }
        return n;
    }

    DisplayMonitor d;
};

TEST_F(SkyPlot, MarkersSitAtTheirElevationAndAzimuth) {
    const struct {
        int elevation_deg, azimuth_deg;
        int x, y;
    } cases[] = {
        {90, 0, 325, 402},  {90, 200, 325, 402}, {0, 90, 361, 402},
        {0, 180, 325, 438}, {0, 270, 289, 402},  {45, 90, 343, 402},
        {30, 45, 342, 385}, {10, 360, 325, 370}, {0, 0, 325, 366},
    };
    for (const auto& c : cases) {
        const SatelliteEntry entry =
            decode_satellite_row(satellite_row(1, c.elevation_deg, c.azimuth_deg, 40));
        const MarkerCentre centre = marker_centre(marker_offset(entry));
        EXPECT_NEAR(centre.x, c.x, 0.5) << c.elevation_deg << "/" << c.azimuth_deg;
        EXPECT_NEAR(centre.y, c.y, 0.5) << c.elevation_deg << "/" << c.azimuth_deg;

        DisplayMonitor fresh;
        fresh.m.state.reply_buffer =
            StatusScreenText()
                .satellite(7, satellite_row(1, c.elevation_deg, c.azimuth_deg, 40))
                .text();
        sky_plot_update(fresh.m);
        EXPECT_EQ(fresh.screen.pixel(c.x - 1, c.y), 12) << c.elevation_deg << "/" << c.azimuth_deg;
        EXPECT_EQ(fresh.screen.pixel(c.x + 1, c.y), 12) << c.elevation_deg << "/" << c.azimuth_deg;
        EXPECT_EQ(fresh.screen.pixel(c.x, c.y - 2), 12) << c.elevation_deg << "/" << c.azimuth_deg;
        EXPECT_EQ(fresh.screen.pixel(c.x, c.y + 2), 12) << c.elevation_deg << "/" << c.azimuth_deg;
    }
}

TEST_F(SkyPlot, AzimuthThreeSixtyLiesSlightlyWestOfNorthBecauseOfTheFactor628) {
    const MarkerCentre centre =
        marker_centre(marker_offset(decode_satellite_row(satellite_row(1, 10, 360, 40))));
    EXPECT_NEAR(centre.x, 324.898, 0.001);
    EXPECT_NEAR(centre.y, 370.000, 0.001);
    const MarkerOffset offset = marker_offset(decode_satellite_row(satellite_row(1, 10, 360, 40)));
    EXPECT_EQ(offset.dx, static_cast<float>(80 * std::sin(6.28)));
}

TEST_F(SkyPlot, EightBlankRowsLeaveOneGreenMarkerOnTheNorthPointOfTheHorizon) {
    run(StatusScreenText());
    EXPECT_TRUE(ring_of_one(325, 366, 2));
    EXPECT_EQ(count(12, 0, 0, 639, 479), 0);
    EXPECT_EQ(count(2, 199, 362, 279, 441), 0);  // no bars inside the bar chart box
    // Everything inside the plot box is background, rings, north mark or that one marker.
    EXPECT_EQ(pixel(325, 402 - 1), 7);
    EXPECT_EQ(pixel(325 + 18, 402), 7);
    EXPECT_EQ(pixel(325 - 36, 402), 7);
    EXPECT_EQ(pixel(325, 362), 2);
    EXPECT_EQ(pixel(300, 380), 1);
}

TEST_F(SkyPlot, AMissingTableDrawsTheSamePictureAsBlankRows) {
    run(StatusScreenText());
    std::string blank_picture(reinterpret_cast<const char*>(d.screen.pixels()),
                              kScreenWidth * kScreenHeight);
    DisplayMonitor short_reply;
    short_reply.m.state.reply_buffer = std::string(100, ' ');
    sky_plot_update(short_reply.m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(short_reply.screen.pixels()),
                          kScreenWidth * kScreenHeight),
              blank_picture);
}

TEST_F(SkyPlot, BoxesOutlinesAndRingsAreDrawnInTheirColours) {
    run(StatusScreenText());
    const struct {
        int x, y, colour;
    } pixels[] = {
        {198, 442, 1}, {280, 362, 1}, {197, 443, 2}, {281, 361, 2}, {240, 361, 2},
        {284, 361, 2}, {366, 443, 2}, {285, 362, 1}, {325, 372, 2}, {325, 373, 1},
        {326, 402, 7}, {325, 384, 7}, {307, 402, 7}, {361, 402, 7}, {325, 438, 7},
    };
    for (const auto& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(SkyPlot, OnlySignalLevelsAboveTwentyOneGetABarAndARedDoubleMarker) {
    const struct {
        int level;
        int bar_top;  // -1: no bar
        int marker_colour;
    } cases[] = {{21, -1, 2}, {22, 436, 12}, {45, 390, 12}, {10, -1, 2}};
    for (const auto& c : cases) {
        DisplayMonitor fresh;
        fresh.m.state.reply_buffer =
            StatusScreenText().satellite(2, satellite_row(9, 0, 90, c.level)).text();
        sky_plot_update(fresh.m);
        const int left = 220;  // bar 2
        if (c.bar_top < 0) {
            EXPECT_EQ(fresh.screen.pixel(left, 439), 1) << "level " << c.level;
        } else {
            for (int y = c.bar_top; y <= 440; ++y) {
                EXPECT_EQ(fresh.screen.pixel(left, y), 2) << "level " << c.level << " row " << y;
                EXPECT_EQ(fresh.screen.pixel(left + 8, y), 2) << "level " << c.level;
            }
            EXPECT_EQ(fresh.screen.pixel(left + 4, c.bar_top), 2);
            EXPECT_EQ(fresh.screen.pixel(left + 4, 440), 2);
            EXPECT_EQ(fresh.screen.pixel(left + 4, (c.bar_top + 440) / 2 + 1), 1);  // outline only
            EXPECT_EQ(fresh.screen.pixel(left, c.bar_top - 1), 1);
        }
        EXPECT_EQ(fresh.screen.pixel(360, 402), c.marker_colour) << "level " << c.level;
        EXPECT_EQ(fresh.screen.pixel(363, 402), c.marker_colour == 12 ? 12 : 1);  // radius 2
    }
}

TEST_F(SkyPlot, BarsTallerThanTheBoxAreNotErasedByTheNextUpdate) {
    run(StatusScreenText().satellite(0, satellite_row(1, 50, 10, 80)));  // top at row 320
    EXPECT_EQ(pixel(200, 330), 2);
    EXPECT_EQ(pixel(208, 320), 2);
    run(StatusScreenText());
    EXPECT_EQ(pixel(200, 330), 2);                                        // above the repainted box
    EXPECT_EQ(pixel(200, 400), 1);                                        // inside it, gone
    run(StatusScreenText().satellite(1, satellite_row(1, 50, 10, 999)));  // far above row 0
    EXPECT_EQ(pixel(210, 0), 2);
    EXPECT_EQ(pixel(214, 0), 0);
}

}  // namespace
}  // namespace rivo
