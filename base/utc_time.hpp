#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTC times and civil dates, the one place the program turns seconds since 1970 into a date
// and back: the proleptic Gregorian calendar of <chrono>, never the C library's time
// functions, which reach the system's time zone files.
namespace rivo {

// A moment broken into its calendar parts, UTC.
struct CivilTime {
    int year;
    int month, day;                   // 1-12, 1-31
    int hour, minute, second, milli;  // 0-23, 0-59, 0-59, 0-999
    int weekday;                      // 0 Sunday to 6 Saturday
};

// The parts of a moment given in whole milliseconds since 1970 (negative before it); a moment
// outside years 0 to 9999 is taken as the nearer end of that range.
CivilTime civil_time(long long utc_ms);

// Seconds since 1970 of a date and time of day, or nothing for a date the calendar does not
// have (or outside years 0 to 9999) or a time of day out of range (second 60 is let through: a leap
// second's name).
std::optional<double> utc_seconds(int year, int month, int day, int hour, int minute,
                                  double second);

// "2026-12-21T04:17:32.123Z" for seconds since 1970 UTC, milliseconds truncated as the data
// log truncates them; outside years 0 to 9999 the epoch.
std::string utc_iso8601(double utc_s);

// "2026-12-31 03:41:06 UTC": the one form a person reads a time in, on every page and list
// (the pages' utcText in web/pages/page_rules.js writes the same), seconds truncated.
std::string utc_reading_text(double utc_s);

// The data log's own spelling exactly: YYYY-MM-DDTHH:MM:SS.mmmZ. Fast; nothing for anything
// else.
std::optional<double> parse_log_time(std::string_view text);

// The same, remembering the day of the last time read, which consecutive rows mostly share.
class LogTimeReader {
  public:
    std::optional<double> read(std::string_view text);

  private:
    char date_[10] = {};
    double day_s_ = 0;
    bool known_ = false;
};

// An ISO 8601 time a person types: a date, then optionally T (or a space) and HH:MM, :SS and a
// fraction, then optionally Z or an offset +HH:MM / -HH:MM; without a zone it is UTC.
std::optional<double> parse_utc_time(std::string_view text);

}  // namespace rivo
