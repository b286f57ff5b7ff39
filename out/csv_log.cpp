#include "out/csv_log.hpp"

#include <cstdio>

#include "host/session_text.hpp"

namespace rivo::out {

namespace {

// Nine significant digits read back to the same float; the doubles below are exact copies
// of floats or whole counts, so the same holds for them.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string whole(long long value) {
    return std::to_string(value);
}

// The lock word is our own fixed text, padded for the panel; the log keeps the word.
std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::string csv_text(std::string_view text) {
    std::string field = "\"";
    if (!text.empty()) {
        const char first = text.front();
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
            first == '\r') {
            field.push_back('\'');
        }
    }
    for (const char c : text) {
        if (c == '"') field.push_back('"');
        field.push_back(c);
    }
    field.push_back('"');
    return field;
}

CsvLog::CsvLog(LineWriter& writer) : writer_(writer) {
    writer_.set_header(header());
}

std::string CsvLog::header() {
    return "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
           "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
           "update_interval_s";
}

std::string CsvLog::row(const StatusReport& r) {
    std::string line;
    line += session::utc_iso8601(r.host_utc_s);
    line += ',' + whole(r.number);
    line += ',' + csv_text(r.receiver_time);
    line += ',' + number(r.status_code);
    line += ',' + csv_text(trimmed(r.status_word));
    line += ',' + number(r.raw_pps_ns);
    line += ',' + number(r.smoothed_pps_ns);
    line += ',' + number(r.efc_value);
    line += ',' + number(r.track_count);
    line += ',' + number(r.view_count);
    line += ',' + number(r.smoothed_track);
    line += ',' + number(r.smoothed_view);
    line += ',' + number(r.update_interval_s);
    return line;
}

void CsvLog::publish(const StatusReport& report, const Screen&) {
    writer_.write(row(report) + "\n");
}

}  // namespace rivo::out
