#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "decode/status_fields.hpp"
#include "base/text.hpp"
#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;
using testing::SimLink;

// The time the last status query's carriage return went out: the receiver answered then.
double last_status_query_s(const testing::FakeSerialLine& line) {
    const std::string sent = line.written_text();
    const std::size_t at = sent.rfind(":SYST:STAT?\r");
    return line.written()[at + 11].time_s;
}

// The monitor against the receiver model for some minutes of fake time: the panel shows what
// the model reported for the status query before last (the last one is still being gathered),
// and the EFC text what it answered to the last EFC query but one.
TEST(AgainstTheReceiverModel, ThePanelShowsTheFieldsTheReceiverSent) {
    for (sim::Scenario scenario : {sim::Scenario::steady, sim::Scenario::power_up}) {
        MonitorHarness h;
        h.write_settings("1", "9600", 12, 0.05);
        sim::ReceiverConfig config;
        config.scenario = scenario;
        SimLink link(h.serial, h.clock, config);
        // Stop right after the status query at 600 s: the answer of the one at 594 s has been
        // drawn (at the EFC query's echo, 597 s) and the screen is quiet.
        h.run_until(600.5);

        const double answered_s = last_status_query_s(h.serial) - 6;
        sim::Receiver same(config);
        std::string screen = same.status_screen_at(answered_s);
        std::erase(screen, '\n');  // as gathering stores it
        const State& s = h.monitor.state;
        EXPECT_EQ(s.track_text, slice(screen, 801, 3));
        EXPECT_EQ(s.view_text, slice(screen, 823, 3));
        EXPECT_EQ(h.screen.row_text(25).substr(4, 10), "TRACK: " + slice(screen, 801, 3));
        EXPECT_EQ(h.screen.row_text(24).substr(49, 23), "LAT:   " + slice(screen, 1399, 16));
        EXPECT_EQ(h.screen.row_text(29).substr(1, 77), slice(screen, 1740, 77));
        ASSERT_EQ(s.efc_text.size(), 6u);
        EXPECT_NE(s.efc_text.find_first_of("+-"), std::string::npos) << s.efc_text;
        EXPECT_EQ(s.reply_complete, 1);
    }
}

}  // namespace
}  // namespace rivo
