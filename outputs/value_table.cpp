#include "outputs/value_table.hpp"

#include <array>

#include "receiver/lock_states.hpp"

namespace rivo::outputs {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// A member of the report, as the report holds it.
template <auto member>
ReportValue member_value(const StatusReport& r) {
    return r.*member;
}

// One row per value, in the order the documents list them (see ReportColumn for what a row
// carries). A value added here appears in the data log, the JSON, the metrics and the page
// as its row says.
constexpr std::array kColumns{
    ReportColumn{
        .name = "host_time_utc",
        .read = [](const StatusReport& r) -> ReportValue { return ReportHostTime{r.host_utc_s}; },
    },
    ReportColumn{.name = "report", .read = member_value<&StatusReport::number>},
    ReportColumn{
        .name = "receiver_time",
        .read = member_value<&StatusReport::receiver_time>,
        .page = {.label = "Receiver time"},
    },
    ReportColumn{
        .name = "lock_code",
        .read = [](const StatusReport& r) -> ReportValue { return r.lock_code + 0LL; },
        .metric = {.name = "rivo_lock_state",
                   .help = "Lock state of the last status report: 4 locked, 3 recovering, "
                           "2 holdover, 1 power-up, 0 none shown."},
        .page = {.label = "Lock"},
    },
    ReportColumn{
        .name = "locked",
        .read = [](const StatusReport& r) -> ReportValue {
            return YesNo{r.lock_code == receiver::kLockedCode};
        },
        .listed = Listed::neither,
        .metric = {.name = "rivo_locked",
                   .help = "Whether the last status report showed lock (1) or not (0)."},
    },
    ReportColumn{
        .name = "lock_word",
        .read = [](const StatusReport& r) -> ReportValue { return lock_word(r); },
        .page = {.label = "Lock", .joiner = " "},
    },
    ReportColumn{
        .name = "pps_offset_ns",
        .read = member_value<&StatusReport::raw_pps_ns>,
        .unit = "ns",
        .metric = {.name = "rivo_pps_offset_seconds",
                   .units_per_base = kNanosecondsPerSecond,
                   .help = "1PPS offset of the last status report."},
        .page = {.label = "1PPS offset"},
    },
    ReportColumn{
        .name = "pps_offset_smoothed_ns",
        .read = member_value<&StatusReport::smoothed_pps_ns>,
        .unit = "ns",
        .metric = {.name = "rivo_pps_offset_smoothed_seconds",
                   .units_per_base = kNanosecondsPerSecond,
                   .help = "Smoothed 1PPS offset after the last status report (the phase "
                           "chart's trace)."},
        .page = {.label = "1PPS offset", .joiner = ", smoothed "},
    },
    ReportColumn{
        .name = "efc",
        .read = member_value<&StatusReport::efc_value>,
        .metric = {.name = "rivo_efc",
                   .help = "Oscillator control value (EFC) drawn with the last status report."},
        .page = {.label = "EFC"},
    },
    ReportColumn{
        .name = "tracked",
        .read = member_value<&StatusReport::track_count>,
        .metric = {.name = "rivo_satellites_tracked",
                   .help = "Satellites tracked in the last status report."},
        .page = {.label = "Tracked"},
    },
    ReportColumn{
        .name = "in_view",
        .read = member_value<&StatusReport::view_count>,
        .metric = {.name = "rivo_satellites_in_view",
                   .help = "Satellites in view in the last status report."},
        .page = {.label = "In view"},
    },
    ReportColumn{
        .name = "tracked_smoothed",
        .read = member_value<&StatusReport::smoothed_track>,
        .page = {.label = "Tracked", .joiner = ", smoothed "},
    },
    ReportColumn{
        .name = "in_view_smoothed",
        .read = member_value<&StatusReport::smoothed_view>,
        .page = {.label = "In view", .joiner = ", smoothed "},
    },
    ReportColumn{
        .name = "update_interval_s",
        .read = member_value<&StatusReport::update_interval_s>,
        .unit = "s",
        .metric = {.name = "rivo_update_interval_seconds",
                   .help = "Update interval the receiver is polled at."},
        .page = {.label = "Update interval"},
    },
    // The receiver's own texts beside the numbers read from them.
    ReportColumn{.name = "pps_text",
                 .read = member_value<&StatusReport::pps_text>,
                 .listed = Listed::json_only},
    ReportColumn{.name = "efc_text",
                 .read = member_value<&StatusReport::efc_text>,
                 .listed = Listed::json_only},
    ReportColumn{.name = "tracked_text",
                 .read = member_value<&StatusReport::track_text>,
                 .listed = Listed::json_only},
    ReportColumn{.name = "in_view_text",
                 .read = member_value<&StatusReport::view_text>,
                 .listed = Listed::json_only},
    // Stays the last column: readers of the log find it by name, and a value added goes
    // before it. Its count is the web snapshot's (rivo_incomplete_reports_total).
    ReportColumn{
        .name = "complete",
        .read = [](const StatusReport& r) -> ReportValue { return YesNo{r.complete}; },
        .page = {.label = "Whole status screen"},
    },
};

}  // namespace

std::span<const ReportColumn> report_columns() {
    return kColumns;
}

std::string_view lock_word(const StatusReport& report) {
    std::string_view text = report.status_word;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace rivo::outputs
