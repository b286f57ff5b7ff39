#include "base/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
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

// The data log's nine digits and the stability document's ten were printf's %.9g and %.10g;
// the files written before must read the same, so each case is held against printf itself.
TEST(NumberText, WithADigitCountWritesWhatPrintfsGeneralFormWrites) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double value :
         {0.0, -0.0, 0.1, static_cast<double>(0.1f), 12.5, -3.0, 123456789.0, 1234567890123.0,
          1.25e-8, 2.5e-320, 1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        for (const int digits : {9, 10}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*g", digits, value);
            EXPECT_EQ(number_text(value, digits), expected) << value << " at " << digits;
        }
    }
    EXPECT_EQ(number_text(static_cast<double>(0.1f), 9), "0.100000001");
}

// What the pages and the events' messages show: the page rules' six digits, and a whole
// value such as an EFC in full, never as "1e+05".
TEST(NumberText, ReadingTextsAreThePagesFigures) {
    const struct {
        double value;
        const char* reading;
        const char* whole;
    } cases[] = {
        {100000, "100000", "100000"},        {1234567, "1.23457e+06", "1234567"},
        {-19742, "-19742", "-19742"},        {1199.9969999790192, "1200", "1200"},
        {12.345678901, "12.3457", "12.3457"}, {1.2e-5, "1.2e-05", "1.2e-05"},
        {0, "0", "0"},                        {1e15, "1e+15", "1e+15"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reading_text(c.value), c.reading) << c.value;
        EXPECT_EQ(whole_reading_text(c.value), c.whole) << c.value;
    }
}

}  // namespace
}  // namespace rivo
