#include "sim/civil_time.hpp"

#include <cmath>
#include <cstdio>

#include "base/text.hpp"

namespace rivo::sim {

namespace {
constexpr long long kDay_s = 86400;
constexpr long long kLast_s = 253402300799;  // 9999-12-31 23:59:59

struct Date {
    long long year;
    int month;
    int day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (the well-known era-based method).
Date date_from_days(long long days) {
    days += 719468;
    const long long era = days / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long month_index = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}
}  // namespace

std::string utc_text(double unix_s) {
    const double floored = std::floor(std::isnan(unix_s) ? 0 : unix_s);
    const long long whole_s =
        rivo::whole_in_range(floored, 0, kLast_s).value_or(floored > 0 ? kLast_s : 0);
    const Date date = date_from_days(whole_s / kDay_s);
    const long long in_day_s = whole_s % kDay_s;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:%02lld:%02lld UTC", date.year,
                  date.month, date.day, in_day_s / 3600, in_day_s / 60 % 60, in_day_s % 60);
    return text;
}

}  // namespace rivo::sim
