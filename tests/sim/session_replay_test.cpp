#include "sim/session_replay.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace rivo::sim {
namespace {

// Two polls of a receiver, as the monitor recorded them.
constexpr const char* kSession =
    "# rivo session record 1, by rivo-monitor test\n"
    "0.000000 < hello\\r\\n\n"
    "0.010000 = open COM1:9600\n"
    "0.300000 > *CLS\\r\n"
    "0.301000 < *CLS\\r\\n\n"
    "0.320000 < scpi>\n"
    "4.000000 > :DIAG:ROSC:EFC:\n"
    "4.400000 > ABS?\\r\n"
    "4.402000 < :DIAG:ROSC:EFC:ABS?\\r\\n\n"
    "4.500000 <  +19752\\r\\n\n"
    "4.510000 < scpi>\n"
    "7.000000 > :SYST:STAT?\\r\n"
    "7.100000 < :SYST:STAT?\\r\\n\n"
    "8.000000 > :DIAG:ROSC:EFC:ABS?\\r\n"
    "8.200000 <  +19753\\r\\n\n";

RecordedSession sample() {
    std::istringstream in(kSession);
    return read_session(in, "sample");
}

std::vector<SessionPlayer::Reply> type(SessionPlayer& player, const std::string& command,
                                       double now_s, std::string& complaint) {
    std::vector<SessionPlayer::Reply> replies;
    for (const char c : command) {
        auto more = player.on_byte(static_cast<unsigned char>(c), now_s, complaint);
        replies.insert(replies.end(), more.begin(), more.end());
    }
    return replies;
}

TEST(SessionReplay, ReadsCommandsWithTheAnswersAfterThem) {
    const RecordedSession session = sample();
    ASSERT_EQ(session.opening.size(), 1u);
    EXPECT_EQ(session.opening[0].bytes, "hello\r\n");
    EXPECT_EQ(session.events, 1u);
    ASSERT_EQ(session.exchanges.size(), 4u);
    EXPECT_EQ(session.exchanges[1].command, ":DIAG:ROSC:EFC:ABS?\r");  // two entries, one command
    EXPECT_EQ(session.exchanges[1].line, 8);
    ASSERT_EQ(session.exchanges[1].answers.size(), 3u);
    EXPECT_NEAR(session.exchanges[1].answers[1].after_s, 0.1, 1e-9);
    EXPECT_EQ(session.exchanges[1].answers[1].bytes, " +19752\r\n");
}

TEST(SessionReplay, ACommandCutShortByTheEndOfASessionDoesNotJoinTheNext) {
    std::istringstream in(
        "# rivo session record 1, by a\n1.0 > :SYST\n"
        "# rivo session record 1, by b\n0.5 > *CLS\\r\n0.6 < ok\n");
    const RecordedSession session = read_session(in, "two");
    ASSERT_EQ(session.exchanges.size(), 1u);
    EXPECT_EQ(session.exchanges[0].command, "*CLS\r");
}

TEST(SessionReplay, ABadEntryNamesItsLine) {
    std::istringstream in("# ok\n1.0 > a\n2.0 ~ b\n");
    try {
        read_session(in, "broken.txt");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("broken.txt:3: ", 0), 0u) << error.what();
    }
}

TEST(SessionReplay, AnswersEachCommandAtTheRecordedDelaysThenFallsSilent) {
    SessionPlayer player(sample(), false);
    std::string complaint;
    auto replies = type(player, "*CLS\r", 100, complaint);
    EXPECT_EQ(complaint, "");
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].bytes, "hello\r\n");  // the opening words, before the first answer
    EXPECT_EQ(replies[0].at_s, 100);
    EXPECT_EQ(replies[1].bytes, "*CLS\r\n");
    EXPECT_NEAR(replies[2].at_s, 100.02, 1e-9);

    replies = type(player, ":DIAG:ROSC:EFC:ABS?\r", 200, complaint);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_NEAR(replies[0].at_s, 200.002, 1e-9);  // the echo, ended by its line feed
    EXPECT_NEAR(replies[1].at_s, 200.1, 1e-9);
    type(player, ":SYST:STAT?\r", 300, complaint);
    type(player, ":DIAG:ROSC:EFC:ABS?\r", 400, complaint);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.served(), 4u);
    EXPECT_TRUE(type(player, "*CLS\r", 500, complaint).empty());
    EXPECT_EQ(complaint, "the session has been served to its end; silent from here on");
    type(player, "*CLS\r", 600, complaint);
    EXPECT_EQ(complaint, "");  // said once
}

TEST(SessionReplay, AnUnexpectedCommandIsNamedAndAnsweredAsTheNextOfItsKind) {
    SessionPlayer player(sample(), false);
    std::string complaint;
    type(player, "*CLS\r", 0, complaint);
    // The EFC query is next; the status query comes later in the record.
    auto replies = type(player, ":SYST:STAT?\r", 10, complaint);
    EXPECT_EQ(complaint,
              "the monitor sent \":SYST:STAT?\\r\" where the session has "
              "\":DIAG:ROSC:EFC:ABS?\\r\" (line 8): answering as at line 12");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, ":SYST:STAT?\r\n");
    type(player, ":DIAG:ROSC:EFC:ABS?\r", 20, complaint);  // the one after it
    EXPECT_EQ(complaint, "");
    EXPECT_TRUE(player.finished());

    SessionPlayer other(sample(), false);
    EXPECT_TRUE(type(other, "*RST\r", 0, complaint).size() == 1);  // only the opening words
    EXPECT_NE(complaint.find("and no such command after it: no answer"), std::string::npos)
        << complaint;
}

TEST(SessionReplay, LoopingStartsOverAtTheEnd) {
    SessionPlayer player(sample(), true);
    std::string complaint;
    for (const char* command :
         {"*CLS\r", ":DIAG:ROSC:EFC:ABS?\r", ":SYST:STAT?\r", ":DIAG:ROSC:EFC:ABS?\r", "*CLS\r"}) {
        EXPECT_FALSE(type(player, command, 0, complaint).empty()) << command;
        EXPECT_EQ(complaint, "") << command;
    }
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(player.served(), 5u);
}

}  // namespace
}  // namespace rivo::sim
