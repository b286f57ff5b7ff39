/*
 * Pins how text becomes a number and how a double is then narrowed. to_number gives the value a
 * text begins with and scan_number tells where that number ends; whole_number, to_single and
 * whole_in_range round the double. They answer bad input differently: to_number gives 0, to_single
 * throws a Failure, and whole_in_range returns an empty optional.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/failure.hpp"
#include "base/text.hpp"

namespace rivo {
namespace {

using namespace std::string_literals;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct NumberCase {
    std::string text;
    double expected;
};

// Blanks, tabs and line ends are skipped even between digits, so "- 1 . 5 e 2" is -150. Reading
// stops at the first character that cannot continue the number, and an exponent without digits is
// dropped: "1e+" is 1.
TEST(TextNumber, ReadsTheNumberTheTextBeginsWith) {
    // The case of 400 zeros before "25e402" needs the digits and the exponent taken together:
    // 0.25e-400 times 1e402 is 25, but the digits converted alone would already have become 0.
    const NumberCase cases[] = {
        {"  -12n", -12},
        {"1.5 ", 1.5},
        {"12abc", 12},
        {"1E3", 1000},
        {"1e3", 1000},
        {"1d3", 1000},
        {"1D3", 1000},
        {"&H3F3F3F", 4144959},
        {"&h28283f", 2631743},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&18", 1},  // 8 is no octal digit
        {"&HFG", 15},
        {"", 0},
        {"n", 0},
        {"-", 0},
        {"   ", 0},
        {"&H", 0},
        {"& H10", 0},  // nothing is skipped inside the & forms
        {" 1 2", 12},
        {"\t\n 5", 5},
        {"1\r2\n3\t4", 1234},
        {"- 1 . 5 e 2", -150},
        {"+5", 5},
        {"--5", 0},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1e", 1},
        {"1e+", 1},
        {"1e-2x", 0.01},
        {"1E+2E3", 100},
        {"E5", 0},
        {"0.1", 0.1},  // converted in double precision, rounded once
        {"1e400", kInfinity},
        {"-1d400", -kInfinity},
        {"1e-400", 0},
        {"1" + std::string(400, '0'), kInfinity},
        {"0." + std::string(400, '0') + "25e402", 25},
        {"7e" + std::string(300, '0') + "2", 700},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_number(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The end counts the blanks before the number but not those after it: "  12  " ends at 4. An e
// without digits is still consumed, so "1e," ends at 2 though its value is 1. Without a number the
// end is 0.
TEST(TextNumber, ScanEndsAfterTheLastCharacterOfTheNumber) {
    const struct {
        std::string text;
        std::size_t end;
        bool has_digits;
    } cases[] = {
        {"  12  ", 4, true}, {"1 2x", 3, true},  {"&H1FZ", 4, true}, {"abc", 0, false},
        {"", 0, false},      {"-1e5,", 4, true}, {"1e,", 2, true},   {" 1.5 x", 4, true},
    };
    for (const auto& c : cases) {
        const NumberScan scan = scan_number(c.text);
        EXPECT_EQ(scan.end, c.end) << '"' << c.text << '"';
        EXPECT_EQ(scan.has_digits, c.has_digits) << '"' << c.text << '"';
    }
}

// 4.5 goes to 4 and 5.5 to 6, the even neighbour each time. 4503599627370495.5 is 2^52 - 0.5, in
// the last stretch where a double can hold a half. 1e300 must pass unchanged, which rules out a
// detour through an integer type.
TEST(TextWholeNumber, RoundsToNearestWithHalvesToEven) {
    const struct {
        double value;
        double expected;
    } cases[] = {
        {4.5, 4},
        {4.75, 5},
        {5.5, 6},
        {-1.5, -2},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {0.5, 0},
        {0.49, 0},
        {-0.51, -1},
        {1e300, 1e300},
        {7, 7},
        {kInfinity, kInfinity},
        {4503599627370495.5, 4503599627370496},
    };
    for (const auto& c : cases) EXPECT_EQ(whole_number(c.value), c.expected) << c.value;
    // NaN equals nothing, itself included, so it cannot stand in the table.
    EXPECT_TRUE(std::isnan(whole_number(std::nan(""))));
}

TEST(TextToSingle, RoundsToSinglePrecisionAndFailsBeyondItsRange) {
    EXPECT_EQ(to_single(0.1), 0.1f);
    EXPECT_EQ(to_single(FLT_MAX), FLT_MAX);
    EXPECT_EQ(to_single(-FLT_MAX), -FLT_MAX);
    // Just below the midpoint between the largest single and 2^128 still rounds down.
    EXPECT_EQ(to_single(0x1.fffffefffffffp127), FLT_MAX);
    // A value too small for a single becomes 0 and is no failure.
    EXPECT_EQ(to_single(1e-50), 0.0f);
    EXPECT_EQ(to_single(to_number("3.4E38")), 3.4e38f);
    // 0x1.ffffffp127 is exactly the midpoint between the largest single and 2^128; the tie goes to
    // the even side, which is out of range.
    for (const double value : {0x1.ffffffp127, -0x1.ffffffp127, 1e39, to_number("3.5E38"),
                               kInfinity, -kInfinity, std::nan("")}) {
        try {
            to_single(value);
            ADD_FAILURE() << value << " was stored";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Overflow") << value;
        }
    }
}

// Rounding comes before the range check: 10.5 becomes 10 and fits, 11.5 becomes 12 and does not,
// and -0.5 becomes 0 and fits.
TEST(TextWholeInRange, GivesTheRoundedIntegerOnlyWhenItLiesInRange) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    // From 2^53 on, doubles lie 2 apart, so the bounds have to be compared as integers. The low
    // bound 2^53 + 5 would turn into 2^53 + 4 as a double and let that value in.
    constexpr long long kTwoTo53 = 1LL << 53;
    const struct {
        double value;
        long long lo;
        long long hi;
        std::optional<long long> expected;
    } cases[] = {
        {2.5, 0, 10, 2},
        {10.5, 0, 10, 10},
        {11.5, 0, 10, std::nullopt},
        {-0.5, 0, 10, 0},
        {-0.51, 0, 10, std::nullopt},
        {86400.4, 1, 86400, 86400},
        {std::nan(""), kMin, kMax, std::nullopt},
        {kInfinity, kMin, kMax, std::nullopt},
        {-kInfinity, kMin, kMax, std::nullopt},
        {1e19, kMin, kMax, std::nullopt},
        {-1e19, kMin, kMax, std::nullopt},
        {-1e18, kMin, kMax, -1000000000000000000LL},
        // The bound 2^53 + 3 has no double form; as a double it would round up to 2^53 + 4.
        {static_cast<double>(kTwoTo53 + 4), 0, kTwoTo53 + 3, std::nullopt},
        {static_cast<double>(kTwoTo53 + 4), 0, kTwoTo53 + 4, kTwoTo53 + 4},
        {static_cast<double>(kTwoTo53 + 4), kTwoTo53 + 5, kMax, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_in_range(c.value, c.lo, c.hi), c.expected)
            << c.value << " in [" << c.lo << ", " << c.hi << "]";
    }
}

}  // namespace
}  // namespace rivo
