#include "sim/fault.hpp"

#include <gtest/gtest.h>

#include <set>

#include "sim/receiver.hpp"

namespace rivo::sim {
namespace {

TEST(FaultText, ReadsKindTimeAndAmountWithDefaults) {
    struct Row {
        const char* text;
        FaultKind kind;
        double at_s;
        long long amount;
    };
    const Row rows[] = {
        {"noise@30:500", FaultKind::noise, 30, 500},
        {"longline@40:40000", FaultKind::long_line, 40, 40000},
        {"burst@50.5:6000", FaultKind::burst, 50.5, 6000},
        {"silence@60:60", FaultKind::silence, 60, 60},
        {"hangup@90:5", FaultKind::hang_up, 90, 5},
        {"hangup@0:0", FaultKind::hang_up, 0, 0},
        {"noise@1", FaultKind::noise, 1, 500},
        {"burst@2", FaultKind::burst, 2, 6000},
        {"hangup@3", FaultKind::hang_up, 3, 5},
    };
    for (const Row& row : rows) {
        const FaultParse parsed = parse_fault(row.text);
        ASSERT_TRUE(parsed.fault) << row.text << ": " << parsed.error;
        EXPECT_EQ(parsed.fault->kind, row.kind) << row.text;
        EXPECT_EQ(parsed.fault->at_s, row.at_s) << row.text;
        EXPECT_EQ(parsed.fault->amount, row.amount) << row.text;
    }
}

TEST(FaultText, RefusesMalformedTextsWithAReason) {
    for (const char* text : {"noise", "noise@", "hum@3", "noise@-1", "noise@x", "noise@3:",
                             "noise@3:0", "noise@3:-4", "noise@3:1.5", "noise@3:99999999999",
                             "silence@3:9999999", "noise@nan", "noise@inf", "@3", "noise@3:4:5"}) {
        const FaultParse parsed = parse_fault(text);
        EXPECT_FALSE(parsed.fault) << text;
        EXPECT_NE(parsed.error.find(text), std::string::npos) << parsed.error;
    }
}

TEST(FaultSchedule, HandsOutFaultsWhenDueInTimeOrder) {
    FaultSchedule schedule;
    schedule.add({FaultKind::silence, 20, 1});
    schedule.add({FaultKind::noise, 10, 1});
    schedule.add({FaultKind::burst, 20, 2});
    EXPECT_EQ(schedule.next_at_s(), 10);
    EXPECT_TRUE(schedule.take_due(9.9).empty());
    ASSERT_EQ(schedule.take_due(10).size(), 1u);
    const auto due = schedule.take_due(100);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].kind, FaultKind::silence);  // ties keep the order they were given in
    EXPECT_EQ(due[1].kind, FaultKind::burst);
    EXPECT_TRUE(schedule.empty());
}

TEST(FaultInjection, NoiseIsPacedRandomBytesOfTheGivenCount) {
    Receiver receiver({});
    const Emission noise = receiver.inject(FaultKind::noise, 5000, 1);
    EXPECT_EQ(noise.bytes.size(), 5000u);
    EXPECT_TRUE(noise.paced);
    std::set<char> distinct(noise.bytes.begin(), noise.bytes.end());
    EXPECT_GT(distinct.size(), 200u);
    EXPECT_NE(receiver.inject(FaultKind::noise, 5000, 2).bytes, noise.bytes);
}

TEST(FaultInjection, LongLineHasNoPromptOnlyCharactersAndALineEnd) {
    Receiver receiver({});
    const Emission line = receiver.inject(FaultKind::long_line, 40000, 1);
    ASSERT_EQ(line.bytes.size(), 40002u);
    EXPECT_TRUE(line.paced);
    EXPECT_EQ(line.bytes.substr(40000), "\r\n");
    EXPECT_EQ(line.bytes.substr(0, 40000).find_first_of("\r\n> "), std::string::npos);
}

TEST(FaultInjection, BurstComesAtOnceAndIsLargerThanTheReceiveQueue) {
    Receiver receiver({});
    const Emission burst = receiver.inject(FaultKind::burst, 6000, 1);
    EXPECT_EQ(burst.bytes.size(), 6000u);
    EXPECT_FALSE(burst.paced);
    EXPECT_EQ(burst.bytes.find("scpi>"), std::string::npos);
}

TEST(FaultInjection, SilenceSwallowsEverythingForItsSecondsThenAnswersAgain) {
    Receiver receiver({});
    EXPECT_TRUE(receiver.inject(FaultKind::silence, 60, 100).bytes.empty());
    for (char c : std::string("*CLS\r")) {
        EXPECT_EQ(receiver.on_byte(static_cast<unsigned char>(c), 159.9), "");
    }
    EXPECT_FALSE(receiver.silent_at(160));
    std::string reply;
    for (char c : std::string("*CLS\r"))
        reply += receiver.on_byte(static_cast<unsigned char>(c), 160);
    EXPECT_EQ(reply, "*CLS\r\nscpi>");
}

TEST(FaultInjection, HangUpForgetsTheCommandPartlyReceived) {
    Receiver receiver({});
    for (char c : std::string(":SYST")) receiver.on_byte(static_cast<unsigned char>(c), 1);
    EXPECT_TRUE(receiver.inject(FaultKind::hang_up, 5, 2).bytes.empty());
    std::string reply;
    for (char c : std::string("*CLS\r"))
        reply += receiver.on_byte(static_cast<unsigned char>(c), 8);
    EXPECT_EQ(reply, "*CLS\r\nscpi>");
}

TEST(FaultInjection, FaultsLeaveTheScenarioUntouched) {
    Receiver faulty({Scenario::satellites, 4});
    Receiver clean({Scenario::satellites, 4});
    faulty.inject(FaultKind::noise, 1000, 10);
    faulty.inject(FaultKind::burst, 3000, 20);
    EXPECT_EQ(faulty.status_screen_at(600), clean.status_screen_at(600));
}

}  // namespace
}  // namespace rivo::sim
