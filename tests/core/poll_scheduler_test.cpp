#include "core/poll_scheduler.hpp"

#include <gtest/gtest.h>

#include "tests/support/monitor_harness.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;

struct Scheduler : ::testing::Test {
    void SetUp() override {
        install_check_points(h.monitor);
        h.monitor.flow.install_recovery();
        s.reply_complete = 1;
        s.chart_column = 3;
    }
    MonitorHarness h;
    State& s = h.monitor.state;
};

TEST_F(Scheduler, AlternatesTheQueriesAndMovesTheChartBeforeEachStatusQuery) {
    poll_scheduler(h.monitor);
    EXPECT_EQ(s.query_toggle, 1);
    EXPECT_EQ(s.chart_column, 3);
    EXPECT_EQ(h.serial.written_text(), ":DIAG:ROSC:EFC:ABS?\r");
    poll_scheduler(h.monitor);
    EXPECT_EQ(s.query_toggle, 0);
    EXPECT_EQ(s.chart_column, 3.25F);
    EXPECT_EQ(h.serial.written_text(), ":DIAG:ROSC:EFC:ABS?\r:SYST:STAT?\r");
}

TEST_F(Scheduler, SendsNothingWhileAReplyIsHandledAndTheExpiryIsUsedUp) {
    h.monitor.timer.set_period(3);
    h.monitor.timer.switch_on();
    s.reply_complete = 0;
    h.clock.advance(3);
    h.monitor.flow.check_point();
    EXPECT_TRUE(h.serial.written().empty());
    EXPECT_EQ(s.query_toggle, 0);
    s.reply_complete = 1;
    h.monitor.flow.check_point();  // not made up later
    EXPECT_TRUE(h.serial.written().empty());
    h.clock.advance(3);
    h.monitor.flow.check_point();  // the alternation goes on with the next expiry
    EXPECT_EQ(h.serial.written_text(), ":DIAG:ROSC:EFC:ABS?\r");
}

TEST_F(Scheduler, TheChartColumnWrapsFrom639To3AndStopsTheTickMarks) {
    s.chart_column = 638.75F;
    s.query_toggle = 1;
    poll_scheduler(h.monitor);
    EXPECT_EQ(s.chart_column, 3);
    EXPECT_EQ(s.chart_wrapped, 1);
}

}  // namespace
}  // namespace rivo
