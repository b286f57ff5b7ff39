/*
 * Converts between seconds since 1970, calendar fields and text, in UTC and without the system's
 * time zone. civil_time splits milliseconds into fields and utc_seconds goes the other way; the
 * text writers build on the first, the parsers on the second. Parsers return nothing for a
 * malformed text or an impossible date, whereas the writers bring a time outside years 0 to 9999
 * into range. LogTimeReader alone keeps state between calls: the last date it converted.
 */
#include "base/utc_time.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rivo {

namespace {

using Days = std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr long long kMsPerDay = 86400LL * 1000;
// 0000-01-01 and 9999-12-31T23:59:59.999, in milliseconds since 1970.
constexpr double kEarliest_ms = -62167219200000.0;
// Both bounds are whole numbers well below 2^53, so the doubles hold them exactly and the casts to
// long long change nothing.
constexpr double kLatest_ms = 253402300799999.0;

// A run of exactly `count` digits at `at`, advancing it.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (text.size() < at + count) return false;
    // A failure leaves `at` where it was, but value may already hold some of the digits.
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// A mismatch moves nothing, so this serves for optional separators as well as required ones.
bool take(std::string_view text, std::size_t& at, char wanted) {
    if (at >= text.size() || text[at] != wanted) return false;
    ++at;
    return true;
}

}  // namespace

CivilTime civil_time(long long utc_ms) {
    utc_ms = std::clamp(utc_ms, static_cast<long long>(kEarliest_ms),
                        static_cast<long long>(kLatest_ms));
    // Whole days first, rounded down, so that a time before 1970 keeps a positive time of day.
    long long days = utc_ms / kMsPerDay;
    long long in_day_ms = utc_ms % kMsPerDay;
    // Division truncates toward zero, so -1 ms first gives day 0 and -1; the correction makes it
    // day -1 and 86399999, which is 1969-12-31 23:59:59.999.
    if (in_day_ms < 0) {
        in_day_ms += kMsPerDay;
        --days;
    }
    const sys_days day{Days{days}};
    const year_month_day date{day};
    const int in_day_s = static_cast<int>(in_day_ms / 1000);
    // The initialisers must keep the order in which CivilTime declares its fields. The weekday
    // counts from Sunday as 0.
    return {.year = static_cast<int>(date.year()),
            .month = static_cast<int>(unsigned{date.month()}),
            .day = static_cast<int>(unsigned{date.day()}),
            .hour = in_day_s / 3600,
            .minute = in_day_s / 60 % 60,
            .second = in_day_s % 60,
            .milli = static_cast<int>(in_day_ms % 1000),
            .weekday = static_cast<int>(std::chrono::weekday{day}.c_encoding())};
}

std::optional<double> utc_seconds(int year, int month, int day, int hour, int minute,
                                  double second) {
    // The ranges are checked before the chrono types are built, because their month and day hold
    // only small unsigned numbers and could turn a wrong value into a valid one.
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return {};
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // Catches days the month does not have, such as 30 February, or 29 February outside a leap
    // year.
    if (!date.ok()) return {};
    if (hour > 23 || minute > 59 || second >= 61) return {};  // 60: a leap second's name
    const long long days = sys_days{date}.time_since_epoch().count();
    // A second of 60 simply runs on: 23:59:60 gives the same number as the next midnight.
    return static_cast<double>(days * 86400 + hour * 3600LL + minute * 60LL) + second;
}

std::string utc_iso8601(double utc_s) {
    double ms = std::floor(utc_s * 1000);
    // The negated test also catches NaN, and it must come before the cast, which is undefined for
    // values out of range. Such a time is shown as 1970-01-01T00:00:00.000Z.
    if (!(ms >= kEarliest_ms && ms <= kLatest_ms)) ms = 0;
    const CivilTime t = civil_time(static_cast<long long>(ms));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.milli);
    return text;
}

std::string utc_reading_text(double utc_s) {
    // Years have four digits throughout the range, so the first 19 characters end with the seconds
    // and the T is at index 10.
    std::string text = utc_iso8601(utc_s).substr(0, 19);
    text[10] = ' ';
    return text + " UTC";
}

std::optional<double> LogTimeReader::read(std::string_view text) {
    // The fixed form, checked by position: "YYYY-MM-DDTHH:MM:SS.mmmZ".
    static constexpr char kShape[] = "0000-00-00T00:00:00.000Z";
    // sizeof counts the terminating zero, hence the minus one: 24 characters. value is filled only
    // where the shape has a digit, so it may be read only at those positions.
    if (text.size() != sizeof kShape - 1) return {};
    int value[24];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kShape[i] == '0') {
            if (c < '0' || c > '9') return {};
            value[i] = c - '0';
        } else if (c != kShape[i]) {
            return {};
        }
    }
    const auto two = [&](std::size_t at) { return value[at] * 10 + value[at + 1]; };
    const int hour = two(11), minute = two(14), second = two(17);
    const int ms = value[20] * 100 + value[21] * 10 + value[22];
    if (hour > 23 || minute > 59 || second > 60) return {};
    // The calendar is worked out only when the date differs from the last one, which makes runs of
    // lines from one day cheap. The stored date changes only after the new one proved valid, so a
    // refused text leaves it usable.
    if (!known_ || std::memcmp(date_, text.data(), sizeof date_) != 0) {
        const int year = two(0) * 100 + two(2);
        const auto midnight = utc_seconds(year, two(5), two(8), 0, 0, 0);
        if (!midnight) return {};
        std::memcpy(date_, text.data(), sizeof date_);
        day_s_ = *midnight;
        known_ = true;
    }
    // For "1970-01-02T01:00:00.250Z" this is 86400 + 3600 + 0.25 = 90000.25.
    return day_s_ + hour * 3600.0 + minute * 60.0 + second + ms / 1000.0;
}

// A new reader each time gains nothing from the stored date; for many lines, keep one
// LogTimeReader.
std::optional<double> parse_log_time(std::string_view text) {
    return LogTimeReader().read(text);
}

// Reads a date with an optional time, seconds, fraction and zone. A missing time means midnight
// and a missing zone means UTC; a zone may also follow a bare date.
std::optional<double> parse_utc_time(std::string_view text) {
    std::size_t at = 0;
    int year, month, day, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (!digits(text, at, 4, year) || !take(text, at, '-') || !digits(text, at, 2, month) ||
        !take(text, at, '-') || !digits(text, at, 2, day)) {
        return {};
    }
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!digits(text, at, 2, hour) || !take(text, at, ':') || !digits(text, at, 2, minute))
            return {};
        if (take(text, at, ':')) {
            if (!digits(text, at, 2, second)) return {};
            if (take(text, at, '.') || take(text, at, ',')) {
                // Each digit counts a tenth of the one before: ".25" adds 0.2 and 0.05. A point or
                // comma without a digit is refused.
                double scale = 0.1;
                const std::size_t first = at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    fraction += (text[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
                if (at == first) return {};
            }
        }
    }
    int offset_s = 0;
    if (at < text.size()) {
        if (text[at] == 'Z' || text[at] == 'z') {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            const int sign = text[at] == '-' ? -1 : 1;
            ++at;
            int zone_hours, zone_minutes = 0;
            if (!digits(text, at, 2, zone_hours)) return {};
            // Accepts "+01", "+0130" and "+01:30"; after a colon the minutes are required.
            if (take(text, at, ':') || at < text.size()) {
                if (!digits(text, at, 2, zone_minutes)) return {};
            }
            if (zone_hours > 23 || zone_minutes > 59) return {};
            offset_s = sign * (zone_hours * 3600 + zone_minutes * 60);
        }
    }
    if (at != text.size()) return {};
    const auto local = utc_seconds(year, month, day, hour, minute, second + fraction);
    if (!local) return {};
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 12:00+02:00 is
    // 10:00 UTC.
    return *local - offset_s;
}

}  // namespace rivo
