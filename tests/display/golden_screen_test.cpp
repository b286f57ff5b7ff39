#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/screen_frame.hpp"
#include "core/status_report.hpp"
#include "screen/png_writer.hpp"
#include "tests/support/display_monitor.hpp"
#include "tests/support/picture_compare.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

using testing::DisplayMonitor;
using testing::satellite_row;
using testing::typical_status_screen;

constexpr int kReports = 52;

// The palette start-up leaves: cream background, white chart, pink EFC, black text.
void set_start_palette(Screen& screen) {
    screen.set_palette(0, 0x3A3F3F);
    screen.set_palette(14, 0x28283F);
    screen.set_palette(15, 0x000000);
    screen.set_palette(1, 0x3F3F3F);
}

// Report k of a receiver coming out of power-up into lock, with the offset swinging, the
// counts rising and the satellites moving across the sky.
std::string report(int k) {
    auto screen = typical_status_screen();
    screen.put_at(239, "  ").put_at(239 + 79, "  ").put_at(239 + 158, "  ").put_at(239 + 237, "  ");
    if (k < 6) {
        screen.marker(3);
    } else if (k < 10) {
        // no marker: waiting
    } else if (k < 16) {
        screen.marker(1);
    } else if (k < 20) {
        screen.marker(2);
    } else {
        screen.marker(0);
    }
    char text[16];
    const int offset_ns = static_cast<int>(std::lround(45 * std::sin(k * 0.3))) - 5;
    std::snprintf(text, sizeof text, "%3dn", offset_ns);
    screen.pps(text);
    std::snprintf(text, sizeof text, "%3d", 4 + k / 8);
    const std::string track = text;
    std::snprintf(text, sizeof text, "%3d", 9 + k / 10);
    screen.counts(track, text);
    for (int i = 0; i < 8; ++i) {
        const int elevation = (10 + 11 * i + k) % 90;
        const int azimuth = (45 * i + 3 * k) % 360;
        const int level = 18 + (7 * i + k) % 35;
        screen.satellite(i, satellite_row(2 + 3 * i, elevation, azimuth, level));
    }
    return screen.text();
}

std::string efc_text(int k) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", 21000 + 900 * k - 40 * k * k);
    return text;
}

std::string golden_path() {
    return std::string(RIVO_SOURCE_DIR) + "/tests/display/golden/status_screen.png";
}

TEST(GoldenScreen, FrameAndFiftyReportsWithOneScrollMatchTheFixturePixelForPixel) {
    DisplayMonitor d;
    set_start_palette(d.screen);
    d.screen.set_colour(15);
    draw_screen_frame(d.m);
    d.m.state.chart_column = 620;
    int scrolls = 0;
    for (int k = 0; k < kReports; ++k) {
        d.m.state.chart_column += 0.25f;  // the scheduler's step before each status query
        const bool will_scroll = d.m.state.chart_column > 632;
        d.m.state.efc_text = efc_text(k);
        d.m.state.reply_buffer = report(k);
        d.m.state.reply_complete = 0;
        status_report(d.m);
        d.screen.set_colour(15);  // as dispatch does after the update
        scrolls += will_scroll;
    }
    ASSERT_EQ(scrolls, 1);

    if (std::getenv("RIVO_UPDATE_GOLDEN")) {
        write_png(d.screen, golden_path());
        GTEST_SKIP() << "fixture written to " << golden_path();
    }
    const std::string actual = std::string(RIVO_BINARY_DIR) + "/display_golden_actual.png";
    IndexedImage expected;
    try {
        expected = read_png_indexed(golden_path());
    } catch (const PngError& error) {
        write_png(d.screen, actual);
        FAIL() << error.what() << "; actual picture written to " << actual;
    }
    const int differing = testing::differing_pixels(expected, d.screen);
    if (differing != 0) {
        write_png(d.screen, actual);
        ADD_FAILURE() << (differing < 0 ? std::string("size or palette differs")
                                        : std::to_string(differing) + " pixels differ")
                      << "; actual picture written to " << actual;
    }
}

}  // namespace
}  // namespace rivo
