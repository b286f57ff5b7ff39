/*
 * Covers the text form of a recorded session: escape and unescape for raw bytes, format_entry and
 * parse_entry for one line, and the Recorder that gathers timed bytes into such lines. The
 * Recorder hands each finished line to a callback, and the tests compare those lines whole, times
 * included. Sent and received bytes are gathered apart, so an echo that arrives between typed
 * characters does not break up the command.
 */
#include "base/session_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rivo::session {
namespace {

TEST(SessionText, EveryByteSurvivesEscapingAndReadsAsItselfPrintablesStayAsTheyAre) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // The extra space puts a space last, where it must be written as \x20; one inside the text may
    // stay as it is, which is why the loop lets ' ' through.
    const std::string escaped = escape(all + " ");
    for (const char c : escaped) EXPECT_TRUE((c >= 33 && c < 127) || c == ' ') << int(c);
    EXPECT_EQ(escaped.substr(escaped.size() - 4), "\\x20");  // a space that ends the entry
    EXPECT_EQ(unescape(escaped), all + " ");
    EXPECT_EQ(escape(":SYST:STAT?\r"), ":SYST:STAT?\\r");
    EXPECT_EQ(escape("a\\b\n\t"), "a\\\\b\\n\\t");
}

TEST(SessionText, EntriesReadBackAndBadLinesSayWhy) {
    const Entry entry{12.5, Direction::from_receiver, "scpi> \r\n"};
    const std::string line = format_entry(entry);
    EXPECT_EQ(line, "12.500000 < scpi> \\r\\n");
    std::string error;
    const auto back = parse_entry(line, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->time_s, 12.5);
    EXPECT_EQ(back->direction, Direction::from_receiver);
    EXPECT_EQ(back->bytes, entry.bytes);

    // No entry comes back in two cases that the caller tells apart by the error text: a comment or
    // an empty line leaves it empty, a malformed line gives a reason.
    EXPECT_FALSE(parse_entry("# a comment", error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(parse_entry("", error));
    EXPECT_EQ(error, "");
    // An event may have no text, but the space after its sign is still there; "1.0 >a" below is
    // refused for lacking it.
    const auto empty_event = parse_entry("3.000000 = ", error);
    ASSERT_TRUE(empty_event) << error;
    for (const char* bad : {"x > a", "1.0 ? a", "1.0 >a", "1.0 > \\q", "1.0 > \\x4", "inf > a",
                            "-1.0 > a", "1e30 > a"}) {
        EXPECT_FALSE(parse_entry(bad, error)) << bad;
        EXPECT_NE(error, "") << bad;
    }
}

TEST(SessionText, IsoTimeHasMillisecondsInUtc) {
    EXPECT_EQ(utc_iso8601(0), "1970-01-01T00:00:00.000Z");
    // 45296.789 is 12 * 3600 + 34 * 60 + 56.789, the time of day added to midnight.
    EXPECT_EQ(utc_iso8601(1767225600.0 + 45296.789), "2026-01-01T12:34:56.789Z");
    EXPECT_EQ(utc_iso8601(-5), "1970-01-01T00:00:00.000Z");  // no text form: shown as the epoch
}

// One call on the Recorder. A tick uses only the time, a flush neither the time nor the bytes.
struct Step {
    char kind;  // '>' sent, '<' received, '=' event, 't' tick, 'f' flush
    double time_s;
    std::string bytes;
};

// Plays the steps into a new Recorder and returns the lines it wrote. No flush is added at the
// end, so the lists finish with an 'f' or '=' step to bring out what is still held.
std::vector<std::string> lines_of(const std::vector<Step>& steps) {
    std::vector<std::string> lines;
    Recorder recorder([&](const std::string& line) { lines.push_back(line); });
    for (const Step& step : steps) {
        switch (step.kind) {
            case '>':
                recorder.sent(step.time_s, step.bytes);
                break;
            case '<':
                recorder.received(step.time_s, step.bytes);
                break;
            case '=':
                recorder.event(step.time_s, step.bytes);
                break;
            case 't':
                recorder.tick(step.time_s);
                break;
            default:
                recorder.flush();
        }
    }
    return lines;
}

TEST(SessionRecorder, GroupsCommandsToTheirReturnAndRepliesToTheirLineFeed) {
    // A command typed a character at a time with its echo, the answer, the prompt.
    std::vector<Step> steps;
    // Twenty characters, so the carriage return goes out at 1.0 + 0.05 * 19 = 1.95. The expected
    // line bears that time: an entry is stamped with its last bytes, not its first.
    const std::string command = ":DIAG:ROSC:EFC:ABS?\r";
    for (std::size_t i = 0; i < command.size(); ++i) {
        steps.push_back({'>', 1.0 + 0.05 * i, command.substr(i, 1)});
        steps.push_back({'<', 1.001 + 0.05 * i, command.substr(i, 1)});
    }
    // The leading line feed completes the echoed command, so this one chunk ends two entries, both
    // stamped 2.0.
    steps.push_back({'<', 2.0, "\n+3.20E+04\r\n"});
    steps.push_back({'<', 2.01, "scpi>"});
    steps.push_back({'>', 4.0, ":"});  // the next command starts: the prompt belongs before it
    steps.push_back({'=', 4.5, "hang-up"});
    EXPECT_EQ(lines_of(steps), (std::vector<std::string>{
                                   "1.950000 > :DIAG:ROSC:EFC:ABS?\\r\n",
                                   "2.000000 < :DIAG:ROSC:EFC:ABS?\\r\\n\n",
                                   "2.000000 < +3.20E+04\\r\\n\n",
                                   "2.010000 < scpi>\n",
                                   "4.000000 > :\n",
                                   "4.500000 = hang-up\n",
                               }));
}

TEST(SessionRecorder, APauseOrALongRunEndsAnEntryOlderOnesFirst) {
    // 300 bytes without a line feed come out as 128 + 128 + 44, counted before escaping makes them
    // longer.
    const std::string noise(300, '\x07');
    EXPECT_EQ(lines_of({{'<', 1.0, "abc"},
                        {'t', 1.4, ""},
                        {'<', 1.6, "def"},
                        {'t', 2.2, ""},
                        {'<', 3.0, noise},
                        {'f', 0, ""}}),
              (std::vector<std::string>{"1.000000 < abc\n", "1.600000 < def\n",
                                        "3.000000 < " + escape(noise.substr(0, 128)) + "\n",
                                        "3.000000 < " + escape(noise.substr(0, 128)) + "\n",
                                        "3.000000 < " + escape(noise.substr(0, 44)) + "\n"}));
    std::vector<std::string> written;
    Recorder recorder([&](const std::string& line) { written.push_back(line); });
    // With nothing held there is no moment to wake for.
    EXPECT_FALSE(recorder.next_tick_s());
    recorder.received(2.0, "scpi>");
    recorder.sent(2.2, ":");
    // Sending ":" has ended the waiting prompt, so the pause counts from 2.2 and not from the
    // prompt's 2.0.
    EXPECT_EQ(recorder.next_tick_s(), 2.2 + Recorder::kPauseS);
    // Both directions hold text here; the sent half dates from 1.0 and the echo from 1.2, so the
    // sent line must come first.
    EXPECT_EQ(lines_of({{'>', 1.0, "*CL"}, {'<', 1.2, "*CL"}, {'t', 1.65, ""}, {'f', 0, ""}}),
              (std::vector<std::string>{"1.000000 > *CL\n", "1.200000 < *CL\n"}));
}

}  // namespace
}  // namespace rivo::session
