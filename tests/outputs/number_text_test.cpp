#include "outputs/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rivo::outputs {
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

}  // namespace
}  // namespace rivo::outputs
