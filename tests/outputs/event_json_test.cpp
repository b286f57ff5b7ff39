/*
 * Pins the JSON line that event_json makes of an event, and which figure texts may stand in it as
 * bare numbers, by comparing or searching the returned text.
 */
#include "outputs/event_json.hpp"

#include <gtest/gtest.h>

namespace rivo::outputs {
namespace {

TEST(EventJson, OneLineWithTheFixedMembersThenTheFigures) {
    analysis::Event event;
    event.name = "lock_regained";
    event.host_utc_s = 1798675200.25;  // 2026-12-31T00:00:00.250Z
    event.report = 42;
    event.priority = 5;
    event.message = "lock regained after \"holdover\"\n";
    // A figure given without the flag counts as a number, so 612.5 is written without quotes.
    event.figures = {{"holdover_s", "612.5"},
                     {"lock_state", "LOCKED", false},
                     {"efc_entry", "nan"},  // no JSON number: null, the line still reads
                     {"pps_offset_ns", "-1e-3"}};
    EXPECT_EQ(event_json(event),
              R"({"time":"2026-12-31T00:00:00.250Z","report":42,"event":"lock_regained",)"
              R"("priority":5,"message":"lock regained after \"holdover\"\n",)"
              R"("holdover_s":612.5,"lock_state":"LOCKED","efc_entry":null,)"
              R"("pps_offset_ns":-1e-3})");
}

TEST(EventJson, OnlyJsonNumbersAreWrittenBare) {
    for (const char* text : {"0", "-0.5", "12", "1e9", "2.5E-3"}) {
        analysis::Event event;
        event.figures = {{"x", text}};
        // The closing brace in the search makes the whole value count: 12 would not match 120.
        EXPECT_NE(event_json(event).find(std::string("\"x\":") + text + "}"), std::string::npos)
            << text;
    }
    // C's strtod would accept several of these, such as 01, .5 and 0x10, but JSON's grammar does
    // not.
    for (const char* text : {"", "01", ".5", "1.", "inf", "-", "1e", "0x10", "1 2"}) {
        analysis::Event event;
        event.figures = {{"x", text}};
        EXPECT_NE(event_json(event).find("\"x\":null}"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace rivo::outputs
