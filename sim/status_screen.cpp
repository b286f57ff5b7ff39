#include "sim/status_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/text.hpp"
#include "receiver/commands.hpp"
#include "receiver/status_layout.hpp"
#include "sim/civil_time.hpp"

namespace rivo::sim {

namespace {

using receiver::Field;
namespace field = receiver::field;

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
    Page()
        : lines_(receiver::kStatusLines,
                 std::string(static_cast<std::size_t>(receiver::kStatusLineChars), ' ')) {}

    // Puts text at a line and column; whatever would pass column 78 is cut off.
    void put(int line, int column, std::string_view text) {
        std::string& row = lines_.at(static_cast<std::size_t>(line - 1));
        const auto start = static_cast<std::size_t>(column - 1);
        row.replace(start, std::min(text.size(), row.size() - start),
                    text.substr(0, row.size() - start));
    }
    // Puts text into row `row` of a field, padded with blanks or cut to its width.
    void put(const Field& field, std::string_view text, int row = 0) {
        std::string fitted(text.substr(0, static_cast<std::size_t>(field.width)));
        fitted.resize(static_cast<std::size_t>(field.width), ' ');
        put(field.line + row, field.column, fitted);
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
    // The model's states in the order of the screen's marker rows.
    constexpr std::array<LockState, field::kLockRows> rows{LockState::locked, LockState::recover,
                                                           LockState::hold, LockState::power_up};
    page.put(3, 2, "REFERENCE STATE");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        if (rows[i] == current) page.put(field::kLockMarker, receiver::kCurrentStateMark, row);
        page.put(field::kLockWord, receiver::kLockStates[i].word, row);
    }
}

void put_timing(Page& page, const Reading& r) {
    page.put(3, 44, "TIMING");
    page.put(4, 44, "Reference   GPS");
    page.put(5, 44, "1PPS offset");
    page.put(field::kPpsOffset, format("%3lldn", shown_whole(r.pps_offset_ns, -99, 999)));
    page.put(field::kPpsOffset.line, field::kPpsOffset.column + field::kPpsOffset.width, "s");
    page.put(6, 44, "EFC");
    page.put(6, 56, format("%+6lld", shown_whole(r.efc, -99999, 99999)));
    page.put(7, 44, "Holdover");
    page.put(7, 56, duration_text(r.holdover_s));
}

void put_satellites(Page& page, const Reading& r) {
    page.put(9, 2, "SATELLITES");
    page.put(11, 2, "Tracked:");
    page.put(field::kTracked, format("%3d", std::clamp(r.tracked, 0, 999)));
    page.put(11, 24, "Visible:");
    page.put(field::kInView, format("%3d", std::clamp(r.visible, 0, 999)));
    page.put(12, 2, " PRN  EL  AZ    SS");
    static_assert(kChannels == field::kSatelliteRows, "one table row per channel");
    for (int i = 0; i < kChannels; ++i) {
        page.put(field::kSatellite, satellite_row(r.channels[static_cast<std::size_t>(i)]), i);
    }
}

void put_position(Page& page, const Reading& r) {
    page.put(14, 50, "ANTENNA POSITION");
    page.put(16, 50, "MODE");
    if (r.survey_fraction < 1) {
        page.put(field::kPositionMode,
                 format("SURVEY %3lld%%", shown_whole(std::floor(r.survey_fraction * 100), 0, 99)));
    } else {
        page.put(field::kPositionMode, "FIXED POSITION");
    }
    page.put(18, 50, "LAT");
    page.put(field::kLatitude, angle_text(r.latitude_deg, 'N', 'S'));
    page.put(19, 50, "LON");
    page.put(field::kLongitude, angle_text(r.longitude_deg, 'E', 'W'));
    page.put(20, 50, "ALT");
    page.put(field::kAltitude, format("%+9.2f m", std::clamp(r.altitude_m, -9999.0, 99999.0)));
}

}  // namespace

std::string satellite_row(const SatelliteView& s) {
    using namespace receiver::satellite_row;
    std::string row(static_cast<std::size_t>(field::kSatellite.width), ' ');
    if (s.prn == 0) return row;
    // Each number right aligned in its part; every one is kept to what its part can show.
    const auto put = [&row](const receiver::RowPart& part, long long value) {
        const std::string text = format("%*lld", part.width, value);
        row.replace(static_cast<std::size_t>(part.column - 1), text.size(), text);
    };
    long long azimuth = shown_whole(s.azimuth_deg, 0, 360);
    if (azimuth == 360) azimuth = 0;  // just west of north rounds up to north
    put(kPrn, std::clamp(s.prn, 0, 9999));
    put(kElevation, shown_whole(s.elevation_deg, 0, 90));
    put(kAzimuth, azimuth);
    put(kLevel, shown_whole(s.level, 0, 99));
    return row;
}

std::string efc_answer(double efc) {
    static_assert(receiver::kEfcAnswer.position == 2 && receiver::kEfcAnswer.length == 6,
                  "a blank, then the value in six characters");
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
    page.put(field::kReceiverTime, utc_text(context.switched_on_unix_s + r.time_s));
    page.put(22, 2, std::string(76, '-'));
    page.put(field::kHealth, health_text(r));
    page.put(field::kUptime, "Uptime " + duration_text(r.time_s));
    return page.text();
}

}  // namespace rivo::sim
