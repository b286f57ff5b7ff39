#include "decode/report_handoff.hpp"

#include <gtest/gtest.h>

namespace rivo {
namespace {

// The data outputs carry the receiver's time up to the carriage return ending its line.
TEST(ReportHandoff, TheReceiversTimeEndsAtItsLinesCarriageReturn) {
    struct Case {
        std::string_view field, text;
    };
    const Case cases[] = {
        {"2026-12-21 09:13:46 UTC\r ", "2026-12-21 09:13:46 UTC"},
        {"2026-12-21 09:13:46 UTC\rA", "2026-12-21 09:13:46 UTC"},
        {"09:13:46\r x\r", "09:13:46"},  // the first return ends it
        {"no return in the field at all", "no return in the field at all"},  // kept whole
        {"\r ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(receiver_time_text(c.field), c.text) << c.field;
}

}  // namespace
}  // namespace rivo
