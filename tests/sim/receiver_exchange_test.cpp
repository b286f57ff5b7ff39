#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "sim/receiver.hpp"
#include "sim/status_screen.hpp"
#include "tests/sim/monitor_view.hpp"

namespace rivo::sim {
namespace {

std::string send(Receiver& receiver, std::string_view bytes, double now_s = 10) {
    std::string reply;
    for (char c : bytes) reply += receiver.on_byte(static_cast<unsigned char>(c), now_s);
    return reply;
}

TEST(ReceiverExchange, EchoesEachCharacterAsItArrives) {
    Receiver receiver({});
    EXPECT_EQ(receiver.on_byte('*', 1), "*");
    EXPECT_EQ(receiver.on_byte('C', 1), "C");
    EXPECT_EQ(receiver.on_byte(0xFF, 1), "\xFF");
}

TEST(ReceiverExchange, AnswersEachCommandLineAsTheLinkExpects) {
    struct Row {
        const char* sent;
        const char* reply;
    };
    const Row rows[] = {
        {"*CLS\r", "*CLS\r\nscpi>"},
        {"*C\nLS\r", "*CLS\r\nscpi>"},  // a line feed is neither echoed nor kept
        {"  *CLS \r", "  *CLS \r\nscpi>"},
        {"\r", "\r\nscpi>"},
        {"*cls\r", "*cls\r\nE-113>"},  // commands are compared case by case
        {":SYST:STAT\r", ":SYST:STAT\r\nE-113>"},
        {":syst:stat?\r", ":syst:stat?\r\nE-113>"},
        {"*CLS*CLS\r", "*CLS*CLS\r\nE-113>"},
        {"\n\n", ""},
    };
    for (const Row& row : rows) {
        Receiver receiver({});
        EXPECT_EQ(send(receiver, row.sent), row.reply)
            << "sent " << ::testing::PrintToString(row.sent);
    }
}

TEST(ReceiverExchange, OverlongCommandIsEchoedInFullAndRefused) {
    Receiver receiver({});
    const std::string command = std::string(Receiver::kLongestCommand, ' ') + "*CLS";
    EXPECT_EQ(send(receiver, command + "\r"), command + "\r\nE-113>");
    EXPECT_EQ(send(receiver, "*CLS\r"), "*CLS\r\nscpi>");
}

TEST(ReceiverExchange, StatusQueryGetsTheScreenBetweenEchoAndPrompt) {
    Receiver receiver({});
    const std::string reply = send(receiver, ":SYST:STAT?\r", 42);
    const std::string screen = Receiver({}).status_screen_at(42);
    EXPECT_EQ(reply, ":SYST:STAT?\r\n" + screen + "scpi>");
    // The monitor's buffer starts after the echo's line feed: with line 1 of the screen.
    EXPECT_EQ(testing::after_echo(reply).substr(0, screen.size()), screen);
}

TEST(EfcAnswer, PutsTheSignedValueAtCharactersTwoToSeven) {
    struct Row {
        double efc;
        const char* line;
        double shown;
    };
    const Row rows[] = {
        {1234, "  +1234\r\n", 1234},     {-567, "   -567\r\n", -567}, {0, "     +0\r\n", 0},
        {-99999, " -99999\r\n", -99999}, {12.6, "    +13\r\n", 13},   {2.5e6, " +99999\r\n", 99999},
        {-2.5e6, " -99999\r\n", -99999},
    };
    for (const Row& row : rows) {
        const std::string line = efc_answer(row.efc);
        EXPECT_EQ(line, row.line) << row.efc;
        // The monitor's buffer after the echo: the answer line, the prompt, the next echo.
        const std::string buffer = testing::without_line_feeds(line) + "scpi>:SYST:STAT?\r";
        const std::string efc_text = slice(buffer, 2, 6);
        EXPECT_EQ(efc_text.find('\r'), std::string::npos) << row.efc;
        EXPECT_EQ(to_number(efc_text), row.shown) << row.efc;
    }
}

TEST(EfcAnswer, QueryAnswersWithTheReceiversOwnValue) {
    Receiver receiver({Scenario::steady, 7});
    const std::string reply = send(receiver, ":DIAG:ROSC:EFC:ABS?\r", 100);
    const double efc = receiver.reading_at(100).efc;
    EXPECT_EQ(reply, ":DIAG:ROSC:EFC:ABS?\r\n" + efc_answer(efc) + "scpi>");
    const std::string buffer = testing::without_line_feeds(testing::after_echo(reply));
    EXPECT_NEAR(to_number(slice(buffer, 2, 6)), efc, 0.5);
}

}  // namespace
}  // namespace rivo::sim
