/*
 * Checks how numbers are turned into text for the panel and the outputs. Tables pair a value with
 * its exact text, spaces included, because the width and the sign position matter as much as the
 * digits. The panel text is tested last among the offset forms, since it wraps fixed words around
 * the same field.
 */
#include "decode/number_forms.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rivo {
namespace {

// Halves round away from zero: 0.25f is exact in binary and gives 0.3, and -0.25f gives -0.3. The
// sign follows the value before rounding, so -0.04f keeps its minus as "-0.0", while negative zero
// is not below zero and prints without one.
TEST(PpsForm, RoundsToOneDecimalAndRightAlignsInSixCharacters) {
    const struct {
        float offset_ns;
        const char* field;
    } cases[] = {
        {12.34f, "  12.3"},
        {0.5f, "   0.5"},
        {-0.5f, "  -0.5"},
        {-0.04f, "  -0.0"},
        {0.25f, "   0.3"},
        {-0.25f, "  -0.3"},
        {1.25f, "   1.3"},
        {0.0f, "   0.0"},
        {-999.9f, "-999.9"},
        {9999.9f, "9999.9"},
        {-0.0f, "   0.0"},
        {5.0f, "   5.0"},
        {-12.0f, " -12.0"},
        {0.06f, "   0.1"},
        {-0.05f, "  -0.1"},
        // Judged on the float's exact value: 0.45f is 0.449999988..., 0.15f is 0.150000006...
        {0.45f, "   0.4"},
        {0.15f, "   0.2"},
        {2.675f, "   2.7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pps_field(c.offset_ns), c.field) << "offset " << c.offset_ns;
    }
}

// The width is judged after rounding, with the minus counted: -999.9 just fits in six characters,
// -1000.0 needs seven and gets the percent sign. No digit is dropped, even for the largest float.
TEST(PpsForm, NumbersTooWideForTheFieldPrintInFullAfterAPercentSign) {
    const struct {
        float offset_ns;
        const char* field;
    } cases[] = {
        {10000.0f, "%10000.0"},
        {-1000.0f, "%-1000.0"},
        {9999.95f, "%10000.0"},  // rounding carries into a fifth position
        {-999.96f, "%-1000.0"},
        {123456.78f, "%123456.8"},
        {8388608.0f, "%8388608.0"},      // from here on every float is whole
        {123456789.0f, "%123456792.0"},  // the float nearest 123456789
        {std::numeric_limits<float>::max(), "%340282346638528859811704183484516925440.0"},
        {-std::numeric_limits<float>::max(), "%-340282346638528859811704183484516925440.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pps_field(c.offset_ns), c.field) << "offset " << c.offset_ns;
    }
}

// Seven characters before the field and three after it make sixteen with a six-character field. A
// field that is too wide pushes the unit to the right: "%10000.0" makes the text eighteen
// characters long.
TEST(PpsForm, PanelTextIsSixteenCharactersAroundTheField) {
    EXPECT_EQ(pps_panel_text(12.34f), "1PPS:    12.3 ns");
    EXPECT_EQ(pps_panel_text(-0.04f), "1PPS:    -0.0 ns");
    EXPECT_EQ(pps_panel_text(10000.0f), "1PPS:  %10000.0 ns");
}

// The first position holds a minus or a space, so 4 and -2 take the same width. A fraction keeps
// its leading zero.
TEST(NumberForm, PrintsASignPositionTheDigitsAndATrailingSpace) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, " 0 "}, {4, " 4 "}, {-2, "-2 "}, {12, " 12 "}, {0.5, " 0.5 "}};
    for (const auto& c : cases) EXPECT_EQ(number_form(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace rivo
