// The README's screenshot is the real screen: a whole monitor in fake time against the
// simulated receiver, written with the project's PNG writer. This test makes the picture and
// holds doc/screenshot.png to it pixel for pixel, so the README never shows a screen the
// program no longer draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screen/png_writer.hpp"
#include "sim/receiver.hpp"
#include "sim/scenario.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/picture_compare.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;
using testing::SimLink;

// A receiver powered up together with the monitor, so the picture shows the warm-up and the
// recovery (red status marks, the phase settling) before the lock. The monitor starts at
// 11:32 local time: its run passes five ten-minute marks and the hour mark at 12:00.
constexpr double kStartOfDay_s = 11 * 3600.0 + 32 * 60;
constexpr double kRunLength_s = 60 * 60;
constexpr std::uint64_t kSeed = 7;
constexpr double kUpdateInterval_s = 12;
constexpr double kCharacterDelay_s = 0.05;

std::string doc_screenshot_path() {
    return std::string(RIVO_SOURCE_DIR) + "/doc/screenshot.png";
}

std::string actual_screenshot_path() {
    return std::string(RIVO_BINARY_DIR) + "/screenshot_actual.png";
}

TEST(ReadmeScreenshot, AnHourAgainstThePowerUpReceiverMatchesTheDocPicture) {
    MonitorHarness h(kStartOfDay_s);
    h.write_settings("1", "9600", kUpdateInterval_s, kCharacterDelay_s);
    sim::ReceiverConfig receiver;
    receiver.scenario = sim::Scenario::power_up;
    receiver.seed = kSeed;
    SimLink link(h.serial, h.clock, receiver, 9600);

    ASSERT_EQ(h.run_until(kRunLength_s), MonitorHarness::kStopped) << h.errors.str();

    const std::string actual = actual_screenshot_path();
    const char* how_to_update =
        "if the new picture is right, look at it, then copy it over doc/screenshot.png and "
        "say in the commit why the screen changed";
    IndexedImage expected;
    try {
        expected = read_png_indexed(doc_screenshot_path());
    } catch (const PngError& error) {
        write_png(h.screen, actual);
        FAIL() << error.what() << "\nnew picture: " << actual << "\n" << how_to_update;
    }
    const int differing = testing::differing_pixels(expected, h.screen);
    if (differing != 0) {
        write_png(h.screen, actual);
        FAIL() << (differing < 0 ? std::string("size or palette differs")
                                 : std::to_string(differing) + " pixels differ")
               << " from " << doc_screenshot_path() << "\nnew picture: " << actual << "\n"
               << how_to_update;
    }
}

}  // namespace
}  // namespace rivo
