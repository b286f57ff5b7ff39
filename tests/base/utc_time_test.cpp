/*
 * Checks conversions between seconds or milliseconds since 1970 and calendar text or parts, all in
 * UTC. What utc_iso8601 writes must be readable by parse_log_time, while parse_utc_time takes the
 * looser forms a person types. Impossible dates give an empty result, not a shifted one.
 */
#include "base/utc_time.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace rivo {
namespace {

TEST(UtcTime, WritesAsTheLogDoesAndReadsItBack) {
    // Milliseconds are cut off, not rounded: 4107542399.9999 stays at 23:59:59.999, where rounding
    // would carry it into March.
    const struct {
        double utc_s;
        const char* text;
    } cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                 {1767225600.036, "2026-01-01T00:00:00.036Z"},
                 {951782400, "2000-02-29T00:00:00.000Z"},
                 {4107542399.9999, "2100-02-28T23:59:59.999Z"},
                 {-86400, "1969-12-31T00:00:00.000Z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(utc_iso8601(c.utc_s), c.text);
        const auto back = parse_log_time(c.text);
        ASSERT_TRUE(back) << c.text;
        // The text has lost what lies below a millisecond, so the value read back may differ by
        // almost that much.
        EXPECT_NEAR(*back, c.utc_s, 1e-3);
    }
    // A moment too far off for the text form is written as the epoch.
    EXPECT_EQ(utc_iso8601(1e300), "1970-01-01T00:00:00.000Z");
    // The form a person reads, the pages' own, seconds truncated as the log's milliseconds are.
    EXPECT_EQ(utc_reading_text(1798688466.999), "2026-12-31 03:41:06 UTC");
}

TEST(UtcTime, ReadsTheTimesAPersonTypes) {
    const double day = 1766275200;  // 2025-12-21
    const struct {
        const char* text;
        // An offset is taken off to reach UTC: 05:17:32+01:00 is 04:17:32, and 03:47-0030 is
        // 04:17.
        double utc_s;
    } cases[] = {{"2025-12-21", day},
                 {"2025-12-21T04:17", day + 4 * 3600 + 17 * 60},
                 {"2025-12-21 04:17:32", day + 4 * 3600 + 17 * 60 + 32},
                 {"2025-12-21T04:17:32.5Z", day + 4 * 3600 + 17 * 60 + 32.5},
                 {"2025-12-21T05:17:32+01:00", day + 4 * 3600 + 17 * 60 + 32},
                 {"2025-12-21T03:47-0030", day + 4 * 3600 + 17 * 60}};
    for (const auto& c : cases) {
        const auto read = parse_utc_time(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_NEAR(*read, c.utc_s, 1e-6) << c.text;
    }
    for (const char* bad : {"", "2025-13-01", "2025-02-29", "2025-12-21T24:00", "2025-12-21T",
                            "2025-12-21T04:17Zjunk", "21.12.2025", "2025-12-21T04:17:32."}) {
        EXPECT_FALSE(parse_utc_time(bad)) << bad;
    }
    // The log's form is strict: the milliseconds and the closing Z are both required.
    EXPECT_FALSE(parse_log_time("2026-01-01T00:00:00Z"));
    EXPECT_FALSE(parse_log_time("2026-01-01T00:00:00.000+"));
}

TEST(UtcTime, BreaksAMomentIntoItsCalendarPartsAndWeekday) {
    // The last part is the weekday with Sunday as 0; 1 January 1970 was a Thursday, hence 4. The
    // moment -1 must fall on the day before with 999 milliseconds, so the division has to round
    // down, not towards zero.
    const struct {
        long long utc_ms;
        CivilTime parts;
    } cases[] = {{0, {1970, 1, 1, 0, 0, 0, 0, 4}},
                 {951825599999, {2000, 2, 29, 11, 59, 59, 999, 2}},
                 {-1, {1969, 12, 31, 23, 59, 59, 999, 3}},
                 {253402300799999, {9999, 12, 31, 23, 59, 59, 999, 5}},
                 {-62167219200000, {0, 1, 1, 0, 0, 0, 0, 6}},
                 {1LL << 62, {9999, 12, 31, 23, 59, 59, 999, 5}}};  // beyond: the nearer end
    for (const auto& c : cases) {
        const CivilTime t = civil_time(c.utc_ms);
        const CivilTime& e = c.parts;
        EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milli, t.weekday),
                  std::tie(e.year, e.month, e.day, e.hour, e.minute, e.second, e.milli, e.weekday))
            << c.utc_ms;
    }
    // The inverse of the second case above, without its 999 milliseconds.
    EXPECT_EQ(utc_seconds(2000, 2, 29, 11, 59, 59), 951825599.0);
    EXPECT_FALSE(utc_seconds(1900, 2, 29, 0, 0, 0));  // a century year that is not a leap year
    EXPECT_FALSE(utc_seconds(2026, 4, 31, 0, 0, 0));
    EXPECT_FALSE(utc_seconds(2026, 0, 1, 0, 0, 0));
}

}  // namespace
}  // namespace rivo
