#include "sim/status_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/text.hpp"
#include "sim/civil_time.hpp"

namespace rivo::sim {

namespace {

// A value as a whole number kept inside what its field can show (NaN shows as lo).
long long shown_whole(double value, long long lo, long long hi) {
    if (std::isnan(value)) return lo;
    const double kept = std::clamp(value, static_cast<double>(lo), static_cast<double>(hi));
    return rivo::whole_in_range(kept, lo, hi).value_or(lo);
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// The screen while it is composed: fixed-width lines of blanks that texts are put onto.
class Page {
  public:
    Page() : lines_(kScreenLines, std::string(kLineChars, ' ')) {}

    // Puts text at a line and column; whatever would pass column 78 is cut off.
    void put(int line, int column, std::string_view text) {
        std::string& row = lines_.at(static_cast<std::size_t>(line - 1));
        const auto start = static_cast<std::size_t>(column - 1);
        row.replace(start, std::min(text.size(), row.size() - start),
                    text.substr(0, row.size() - start));
    }
    // Puts text into a field, padded with blanks or cut to its width.
    void put(const Field& field, std::string_view text) {
        std::string fitted(text.substr(0, static_cast<std::size_t>(field.width)));
        fitted.resize(static_cast<std::size_t>(field.width), ' ');
        put(field.line, field.column, fitted);
    }

    std::string text() const {
        std::string all;
        for (const std::string& line : lines_) all += line + "\r\n";
        return all;
    }

  private:
    std::vector<std::string> lines_;
};

std::string angle_text(double degrees, char positive, char negative) {
    const long long max_ms = 180LL * 3600 * 1000;
    const long long ms = shown_whole(std::fabs(degrees) * 3600.0 * 1000.0, 0, max_ms);
    return format("%c %3lld:%02lld:%02lld.%03lld", degrees < 0 ? negative : positive, ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string duration_text(double seconds) {
    const long long s = shown_whole(std::floor(seconds), 0, 99LL * 86400);
    return format("%lldd %02lld:%02lld:%02lld", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
}

std::string health_text(const Reading& r) {
    switch (r.state) {
        case LockState::locked:
            return "Alarms: none";
        case LockState::recover:
            return "Alarms: reacquiring lock, time error being steered out";
        case LockState::hold:
            return "Alarms: no satellites tracked, free running on the oscillator";
        case LockState::power_up:
            return "Alarms: oscillator warming up";
    }
    return "";
}

void put_states(Page& page, LockState current) {
    struct Row {
        LockState state;
        const char* label;
    };
    constexpr std::array<Row, 4> rows{{{LockState::locked, "LOCKED "},
                                       {LockState::recover, "RECOVER"},
                                       {LockState::hold, "HOLD   "},
                                       {LockState::power_up, "PWR UP "}}};
    page.put(3, 2, "REFERENCE STATE");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int line = kLockedLine + static_cast<int>(i);
        if (rows[i].state == current) page.put(line, kStateMarkerColumn, ">>");
        page.put(line, 5, rows[i].label);
    }
}

void put_timing(Page& page, const Reading& r) {
    page.put(3, 44, "TIMING");
    page.put(4, 44, "Reference   GPS");
    page.put(5, 44, "1PPS offset");
    page.put(kPpsOffset, format("%3lldn", shown_whole(r.pps_offset_ns, -99, 999)));
    page.put(kPpsOffset.line, kPpsOffset.column + kPpsOffset.width, "s");
    page.put(6, 44, "EFC");
    page.put(6, 56, format("%+6lld", shown_whole(r.efc, -99999, 99999)));
    page.put(7, 44, "Holdover");
    page.put(7, 56, duration_text(r.holdover_s));
}

void put_satellites(Page& page, const Reading& r) {
    page.put(9, 2, "SATELLITES");
    page.put(11, 2, "Tracked:");
    page.put(kTracked, format("%3d", std::clamp(r.tracked, 0, 999)));
    page.put(11, 24, "Visible:");
    page.put(kVisible, format("%3d", std::clamp(r.visible, 0, 999)));
    page.put(12, 2, " PRN  EL  AZ    SS");
    for (int i = 0; i < kChannels; ++i) {
        page.put(kFirstSatelliteLine + i, kSatelliteColumn,
                 satellite_row(r.channels[static_cast<std::size_t>(i)]));
    }
}

void put_position(Page& page, const Reading& r) {
    page.put(14, 50, "ANTENNA POSITION");
    page.put(16, 50, "MODE");
    if (r.survey_fraction < 1) {
        page.put(kPositionMode,
                 format("SURVEY %3lld%%", shown_whole(std::floor(r.survey_fraction * 100), 0, 99)));
    } else {
        page.put(kPositionMode, "FIXED POSITION");
    }
    page.put(18, 50, "LAT");
    page.put(kLatitude, angle_text(r.latitude_deg, 'N', 'S'));
    page.put(19, 50, "LON");
    page.put(kLongitude, angle_text(r.longitude_deg, 'E', 'W'));
    page.put(20, 50, "ALT");
    page.put(kAltitude, format("%+9.2f m", std::clamp(r.altitude_m, -9999.0, 99999.0)));
}

}  // namespace

std::string satellite_row(const SatelliteView& s) {
    if (s.prn == 0) return std::string(18, ' ');
    long long azimuth = shown_whole(s.azimuth_deg, 0, 360);
    if (azimuth == 360) azimuth = 0;  // just west of north rounds up to north
    return format("%4d  %2lld %3lld   %3lld", std::clamp(s.prn, 0, 9999),
                  shown_whole(s.elevation_deg, 0, 90), azimuth, shown_whole(s.level, 0, 99));
}

std::string efc_answer(double efc) {
    return format(" %+6lld\r\n", shown_whole(efc, -99999, 99999));
}

std::string status_screen(const Reading& r, const ScreenContext& context) {
    Page page;
    page.put(1, 2, "RECEIVER STATUS");
    page.put(1, 56, format("Scenario %.14s", std::string(context.scenario).c_str()));
    page.put(2, 2, std::string(76, '-'));
    put_states(page, r.state);
    put_timing(page, r);
    put_satellites(page, r);
    put_position(page, r);
    page.put(kUtcClock, utc_text(context.switched_on_unix_s + r.time_s));
    page.put(22, 2, std::string(76, '-'));
    page.put(kHealth, health_text(r));
    page.put(kUptime, "Uptime " + duration_text(r.time_s));
    return page.text();
}

}  // namespace rivo::sim
