#include "out/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rivo {
namespace {

TEST(NumberText, GivesTheShortestTextThatReadsBackAsTheSameValue) {
    EXPECT_EQ(number_text(12.5f), "12.5");
    EXPECT_EQ(number_text(0.1f), "0.1");  // the float's digits, not the double's
    EXPECT_EQ(number_text(-3.0f), "-3");
    EXPECT_EQ(number_text(1.25e-8), "1.25e-08");
    EXPECT_EQ(std::stof(number_text(0.3333333f)), 0.3333333f);
    EXPECT_EQ(number_text(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(number_text(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(UtcIso8601, CutsToMillisecondsAndKeepsOutOfRangeTimesDefined) {
    EXPECT_EQ(utc_iso8601_ms(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(utc_iso8601_ms(1797827407.2509), "2026-12-21T04:30:07.250Z");
    EXPECT_EQ(utc_iso8601_ms(59.9999), "1970-01-01T00:00:59.999Z");
    EXPECT_EQ(utc_iso8601_ms(-5), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(utc_iso8601_ms(1e300), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(utc_iso8601_ms(std::numeric_limits<double>::quiet_NaN()), "1970-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace rivo
