#include "link/reply_gathering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/poll_scheduler.hpp"
#include "core/status_report.hpp"
#include "tests/support/monitor_harness.hpp"

namespace rivo {
namespace {

using testing::MonitorHarness;

struct Gathering : ::testing::Test {
    void SetUp() override {
        install_check_points(h.monitor);
        install_status_report(h.monitor);
        h.monitor.flow.install_recovery();
        s.reply_complete = 1;
        s.chart_column = 100;
        s.efc_text = "old";
    }
    void feed(const std::string& bytes) {
        for (char c : bytes) gather_character(h.monitor, static_cast<unsigned char>(c));
    }
    bool status_update_ran() { return h.screen.row_text(24).find("1PPS:") != std::string::npos; }

    MonitorHarness h;
    State& s = h.monitor.state;
};

TEST_F(Gathering, LineFeedsAreNotStoredAndCarriageReturnsAre) {
    feed("ab\r\ncd\n");
    EXPECT_EQ(s.reply_buffer, "ab\rcd");
    EXPECT_EQ(s.received_character, "\n");
}

TEST_F(Gathering, APromptWaitsForTheNextLineFeedHoweverMuchComesBetween) {
    feed("+1234\r\nscpi>");
    feed(std::string(3000, 'x'));
    EXPECT_EQ(s.efc_text, "old");
    feed("\r\n");
    EXPECT_EQ(s.efc_text, "1234\rs");
    EXPECT_TRUE(s.reply_buffer.empty());
}

TEST_F(Gathering, PromptsAreFoundAnywhereAndCompareCaseExactly) {
    struct Case {
        std::string bytes;
        bool dispatched;
    };
    const std::vector<Case> cases = {
        {"XABCDEFGHIJ\n", false},         // no prompt
        {"XAB scpi> CDEF\n", true},       // in the middle of a line
        {"XABCDEFGHSCPI>\n", false},      // capitals are another word
        {"XABCDEFGH\rE-113>\n", true},    // the error prompt
        {"XABCDEF scpi>E-113>\n", true},  // both: dispatched once
    };
    for (const Case& c : cases) {
        s.reply_buffer.clear();
        s.efc_text = "old";
        feed(c.bytes);
        EXPECT_EQ(s.efc_text != "old", c.dispatched) << c.bytes;
        EXPECT_EQ(s.reply_buffer.empty(), c.dispatched) << c.bytes;
    }
}

TEST_F(Gathering, TheEfcCaptureTakesSixCharactersFromTheSecond) {
    struct Case {
        std::string buffer;
        std::string efc;
    };
    for (const Case& c :
         std::vector<Case>{{"ABCDEFGHIJscpi>", "BCDEFG"}, {"scpi>", "cpi>"}, {"Ascpi>", "scpi>"}}) {
        s.reply_buffer = c.buffer;
        h.screen.set_colour(3);
        feed("\n");
        EXPECT_EQ(s.efc_text, c.efc);
        EXPECT_EQ(s.reply_complete, 1);
        EXPECT_EQ(h.screen.colour(), 15);
        EXPECT_FALSE(status_update_ran());
    }
}

TEST_F(Gathering, ABufferWithTheDiscardMarkIsDroppedWithNoOtherEffect) {
    s.query_toggle = 1;
    s.reply_buffer = "AB 0D 0A CDscpi>";
    h.screen.set_colour(3);
    feed("\n");
    EXPECT_TRUE(s.reply_buffer.empty());
    EXPECT_EQ(h.screen.colour(), 15);
    EXPECT_EQ(s.efc_text, "old");
    EXPECT_EQ(s.reply_complete, 1);
    EXPECT_EQ(s.query_toggle, 1);
    EXPECT_FALSE(status_update_ran());
}

TEST_F(Gathering, WithTheToggleAtOneTheStatusUpdateGetsTheBufferWithTheFlagDown) {
    std::vector<float> flag_at_check_points;
    h.monitor.flow.set_check_point([&] { flag_at_check_points.push_back(s.reply_complete); });
    s.query_toggle = 1;
    s.reply_buffer = "status screen...scpi>:DIAG:ROSC:EFC:ABS?\r";
    feed("\n");
    EXPECT_TRUE(status_update_ran());
    EXPECT_EQ(s.efc_text, "old");
    EXPECT_EQ(s.reply_complete, 1);
    ASSERT_FALSE(flag_at_check_points.empty());
    // Every check point between the completing line feed and the end of the update sees the
    // flag down, so no poll can send a query in the middle of it.
    for (std::size_t i = 0; i + 2 < flag_at_check_points.size(); ++i) {
        EXPECT_EQ(flag_at_check_points[i], 0) << "check point " << i;
    }
}

TEST_F(Gathering, AnOverlongLineStartsTheBufferAfreshAndTheNextPromptStillDispatches) {
    feed(std::string(40000, 'z'));
    EXPECT_LE(s.reply_buffer.size(), kReplyBufferLimit);
    feed("\r\nscpi>\n");
    EXPECT_NE(s.efc_text, "old");
    EXPECT_TRUE(s.reply_buffer.empty());
}

TEST_F(Gathering, AFailedReadAppendsNothing) {
    s.reply_buffer = "ab";
    s.received_character = "b";
    h.serial.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
    h.serial.arrive(std::string(SerialLine::kReceiveQueueBytes + 10, 'q'));
    h.serial.bytes_waiting();
    // The first read reports the overflow and takes nothing; the queued bytes follow.
    gather_replies(h.monitor);
    EXPECT_EQ(s.reply_buffer, "ab" + std::string(SerialLine::kReceiveQueueBytes, 'q'));
}

}  // namespace
}  // namespace rivo
