/*
 * Checks how the fields of a status reply become text and numbers in State. Most tests build a
 * reply with StatusScreenText, store it in a State, run one decode step and read the results back
 * from the same State. Smoothed values depend on what State held before the step, so the tests set
 * them first. The smoothing, the lock code and the fine EFC bits are also called directly on plain
 * values, which reaches limits that a reply makes awkward.
 */
#include "decode/status_decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "base/failure.hpp"
#include "tests/support/status_screen_text.hpp"

namespace rivo {
namespace {

using testing::StatusScreenText;

// The column matters to decode_pps, which picks its smoothing weight by it and fails at column
// zero. Ten lies in the range where a new offset weighs one sixty-fourth.
State state_with_reply(const std::string& reply) {
    State state;
    state.reply_buffer = reply;
    state.chart_column = 10;
    return state;
}

struct PpsCase {
    const char* slice;
    const char* text;
    float raw_ns;
};

// The n goes first, and only if it is the very last character: "12 n" becomes "12 " and then "12",
// but "5nn " ends in a space, so it loses that space and keeps both letters. Reading the number
// skips spaces, so " 1 2" is 12, and stops at the first letter, so "5nn" is 5.
TEST(StatusDecoder, PpsSliceLosesOneTrailingNAndThenUpToTwoSpaces) {
    const PpsCase cases[] = {
        {"  5n", "  5", 5},   {"-12n", "-12", -12}, {"12 n", "12", 12},
        {"1.5 ", "1.5", 1.5}, {"    ", "  ", 0},    {" 1 2", " 1 2", 12},
        {"  n ", "  n", 0},   {"5nn ", "5nn", 5},   {"+7 n", "+7", 7},
    };
    for (const PpsCase& c : cases) {
        State state = state_with_reply(StatusScreenText().pps(c.slice).text());
        decode_pps(state);
        EXPECT_EQ(state.pps_text, c.text) << "slice \"" << c.slice << "\"";
        EXPECT_EQ(state.raw_pps, c.raw_ns) << "slice \"" << c.slice << "\"";
    }
}

// One smoothing step: the column, the smoothed value before it, the new raw offset and the
// smoothed value after it.
struct SmoothingCase {
    double chart_column;
    double smoothed_ns;
    double raw_ns;
    double expected_ns;
};

// Below column 8 the new offset weighs one part in twice the column. At column 3 that is one
// sixth, so 6 followed by a raw 0 gives 6 * 5 / 6 = 5. From column 8 on the weight is fixed: 64
// followed by 0 gives 63. The 7.999 and 8 cases pin the switch to the unrounded column.
TEST(StatusDecoder, PpsSmoothingAveragesFromScratchBelowColumnEightThenWeighsOneSixtyFourth) {
    const SmoothingCase cases[] = {
        {3, 0, 6, 1},  {3.25, 0, 13, 2}, {7.75, 0, 15.5, 1},    {3, 6, 0, 5},
        {8, 0, 64, 1}, {600, 64, 0, 63}, {7.999, 0, 15.998, 1}, {8, -64, 0, -63},
    };
    for (const SmoothingCase& c : cases) {
        EXPECT_DOUBLE_EQ(smoothed_pps_after(c.smoothed_ns, c.raw_ns, c.chart_column), c.expected_ns)
            << "column " << c.chart_column;
    }
}

// Twice the column is the divisor here, so zero has to be caught before the division.
TEST(StatusDecoder, PpsSmoothingAtColumnZeroFailsRatherThanDividingByZero) {
    EXPECT_THROW(smoothed_pps_after(1, 2, 0), Failure);
}

// The raw offset is narrowed to float before it is smoothed, and the result is narrowed again.
// Column 8 and a smoothed value of 0 leave exactly raw / 64, so the comparison can be exact.
TEST(StatusDecoder, DecodedPpsIsStoredInSinglePrecision) {
    State state = state_with_reply(StatusScreenText().pps(" 0.1").text());
    state.chart_column = 8;
    state.smoothed_pps = 0;
    decode_pps(state);
    EXPECT_EQ(state.raw_pps, 0.1f);
    EXPECT_EQ(state.smoothed_pps, static_cast<float>(static_cast<double>(0.1f) / 64));
}

// 9E99 reads as a double but is past the largest float, about 3.4E38. The failure has to come
// before the smoothed value is written, or one bad reply would spoil the running average.
TEST(StatusDecoder, PpsBeyondSinglePrecisionFailsWithOverflowAndKeepsTheSmoothedValue) {
    State state = state_with_reply(StatusScreenText().pps("9E99").text());
    state.smoothed_pps = 5;
    try {
        decode_pps(state);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Overflow");
    }
    EXPECT_EQ(state.smoothed_pps, 5);
}

// The rows that carry a marker, counted from 0 at the top, with the code and word they should
// give.
struct LockCase {
    std::initializer_list<int> marked_rows;
    int code;
    const char* word;
};

// Rows 0 to 3 stand for codes 4 down to 1, and no marker gives 0. With several rows marked the
// lowest on the screen wins, whatever order they were marked in: {1, 0} gives 3, from row 1. The
// words are padded, WAIT to eight characters and the others to seven.
TEST(StatusDecoder, LockStateComesFromTheLastMarkedRow) {
    const LockCase cases[] = {
        {{}, 0, "WAIT    "},          {{0}, 4, "LOCKED "},    {{1}, 3, "RECOVER"},
        {{2}, 2, "HOLD   "},          {{3}, 1, "PWR UP "},    {{0, 2}, 2, "HOLD   "},
        {{0, 1, 2, 3}, 1, "PWR UP "}, {{1, 0}, 3, "RECOVER"},
    };
    for (const LockCase& c : cases) {
        StatusScreenText screen;
        for (int row : c.marked_rows) screen.marker(row);
        State state = state_with_reply(screen.text());
        decode_lock_state(state);
        EXPECT_EQ(state.status_code, c.code);
        EXPECT_EQ(state.status_word, c.word);
    }
}

// Positions count from 1, so the first row's marker sits at 239 and 240, after 238 other
// characters. A gap between the two characters or a shift by one position leaves the code at 0.
TEST(StatusDecoder, OnlyTwoMarkerCharactersAtTheRowStartCount) {
    struct {
        std::string reply;
        int code;
    } cases[] = {
        {StatusScreenText().put_at(239, "> >").text(), 0},
        {StatusScreenText().put_at(240, ">>").text(), 0},
        {std::string(238, ' ') + ">>", 4},  // a reply ending inside the row still matches
        {std::string(238, ' ') + ">", 0},   // one character is too short to match
    };
    for (const auto& c : cases) EXPECT_EQ(decode_lock_state(c.reply).code, c.code);
}

// A count as it stands in the reply, and the smoothed count before and after it is decoded.
struct CountCase {
    const char* text;
    float smoothed_before;
    float smoothed_after;
};

// The result is (2 * old + new) / 3: an old 2 and a new 8 give 12 / 3 = 4. Blank or unreadable
// text counts as 0, so 3 falls to 2. Both counts get the same input because they follow the same
// rule.
TEST(StatusDecoder, CountsWeighTheNewCountOneThird) {
    const CountCase cases[] = {
        {" 8 ", 2, 4}, {"  9", 0, 3}, {"   ", 3, 2}, {"12", 12, 12}, {"x", 6, 4},
    };
    for (const CountCase& c : cases) {
        State state = state_with_reply(StatusScreenText().counts(c.text, c.text).text());
        state.smoothed_track = c.smoothed_before;
        state.smoothed_view = c.smoothed_before;
        decode_track(state);
        decode_view(state);
        // The field is three characters wide and keeps its blanks, so "12" comes back as "12 ".
        const std::string padded = std::string(c.text) + std::string(3 - std::strlen(c.text), ' ');
        EXPECT_EQ(state.track_text, padded);
        EXPECT_EQ(state.view_text, padded);
        EXPECT_FLOAT_EQ(state.smoothed_track, c.smoothed_after) << "count \"" << c.text << "\"";
        EXPECT_FLOAT_EQ(state.smoothed_view, c.smoothed_after) << "count \"" << c.text << "\"";
    }
}

// A hundred characters end before any of these fields begins. Nothing fails: the texts are empty,
// the numbers read as 0 and the smoothed values decay by their usual weights, the offset to 63/64
// of itself and the counts from 3 to 2.
TEST(StatusDecoder, AShortReplyGivesEmptyFieldsThatReadAsZero) {
    State state = state_with_reply(std::string(100, 'x'));
    state.smoothed_pps = 6;
    state.smoothed_track = 3;
    state.smoothed_view = 3;
    decode_pps(state);
    decode_lock_state(state);
    decode_track(state);
    decode_view(state);
    EXPECT_EQ(state.pps_text, "");
    EXPECT_EQ(state.raw_pps, 0);
    EXPECT_FLOAT_EQ(state.smoothed_pps, 6.0f * 63 / 64);
    EXPECT_EQ(state.status_code, 0);
    EXPECT_EQ(state.status_word, "WAIT    ");
    EXPECT_EQ(state.track_text, "");
    EXPECT_EQ(state.view_text, "");
    EXPECT_FLOAT_EQ(state.smoothed_track, 2);
    EXPECT_FLOAT_EQ(state.smoothed_view, 2);
}

TEST(StatusDecoder, EfcValueIsTheNumberInTheEfcText) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{"21234", 21234}, {" -1500", -1500}, {"", 0}, {"1.5E3", 1500}, {"abc", 0}};
    for (const auto& c : cases) {
        State state;
        state.efc_text = c.text;
        decode_efc(state);
        EXPECT_EQ(state.efc_value, c.value) << "text \"" << c.text << "\"";
    }
}

TEST(StatusDecoder, EfcFineBitsAreTheLowByteOfTheRoundedValueInTwosComplement) {
    const struct {
        double efc;
        int bits;
    } cases[] = {
        {300, 44},           {-1, 255},          {0, 0},    {256, 0},    {255.5, 0},  {254.5, 254},
        {-0.5, 0},           {-1.5, 254},        {-256, 0}, {-129, 127}, {50000, 80}, {-50000, 176},
        {2147483647.0, 255}, {-2147483648.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(efc_fine_bits(c.efc), c.bits) << "EFC " << c.efc;
}

// The range is checked on the rounded value, and infinity and not-a-number must fail too, since
// none of these converts to a 32-bit integer.
TEST(StatusDecoder, EfcFineBitsOutsideTheThirtyTwoBitRangeFail) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    for (double efc : {2147483648.0, -2147483649.0, 1e10, -3e38, infinity, not_a_number}) {
        EXPECT_THROW(efc_fine_bits(efc), Failure) << "EFC " << efc;
    }
    EXPECT_NO_THROW(efc_fine_bits(2147483647.4));  // rounds into the range
}

}  // namespace
}  // namespace rivo
