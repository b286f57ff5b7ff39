#include "web/web_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "base/number_text.hpp"
#include "base/session_text.hpp"
#include "base/text_escape.hpp"
#include "screen/png_writer.hpp"
#include "outputs/status_json.hpp"
#include "outputs/value_table.hpp"

namespace rivo::web {

namespace {

// For reading on the page: without the line end and padding a field cut from the status
// screen may carry (the JSON keeps the field exactly).
std::string page_text(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// One value as a metric's sample: a number in the metric's base unit.
// One value as a metric's sample: a number in the metric's base unit, as its text. A single-
// precision value stays one after the change of unit, so it reads as the shortest text of
// that float (-3.5e-10), not of the double the division made of it.
struct MetricSample {
    double units_per_base = 1;
    std::string operator()(outputs::ReportHostTime time) const { return number_text(time.utc_s); }
    std::string operator()(long long count) const { return std::to_string(count); }
    std::string operator()(outputs::YesNo value) const { return value.yes ? "1" : "0"; }
    std::string operator()(std::string_view) const { return "0"; }  // no text has a metric form
    std::string operator()(float value) const {
        const double in_base = value / units_per_base;
        if (!std::isfinite(in_base) || std::fabs(in_base) > std::numeric_limits<float>::max())
            return number_text(in_base);
        return number_text(static_cast<float>(in_base));
    }
    std::string operator()(double value) const { return number_text(value / units_per_base); }
};

// A time as every page shows it: "2026-12-31 03:41:06 UTC" (the JSON keeps the milliseconds).
std::string page_time(double utc_s) {
    const std::string iso = session::utc_iso8601(utc_s);  // 2026-12-31T03:41:06.250Z
    return iso.substr(0, 10) + ' ' + iso.substr(11, 8) + " UTC";
}

// Measured values to six significant figures on the page ("11", not "10.999999"): as many
// as the receiver gives and the smoothing can mean, where the documents keep them all.
constexpr int kPageDigits = 6;

// One value as the page shows it, not yet escaped.
struct PageField {
    std::string operator()(outputs::ReportHostTime time) const { return page_time(time.utc_s); }
    std::string operator()(long long count) const { return std::to_string(count); }
    std::string operator()(outputs::YesNo value) const { return value.yes ? "yes" : "no"; }
    std::string operator()(std::string_view text) const { return page_text(text); }
    std::string operator()(float value) const { return number_text(value, kPageDigits); }
    std::string operator()(double value) const { return number_text(value, kPageDigits); }
};

const char* type_name(outputs::MetricType type) {
    return type == outputs::MetricType::counter ? "counter" : "gauge";
}

void add_metric(std::string& text, const char* name, const char* type, const char* help,
                const std::string& sample) {
    text += std::string("# HELP ") + name + ' ' + help + '\n';
    text += std::string("# TYPE ") + name + ' ' + type + '\n';
    text += sample + '\n';
}

void add_sample(std::string& text, const char* name, outputs::MetricType type, const char* help,
                std::string number) {
    // The exposition format spells the special values NaN, +Inf and -Inf.
    if (number == "nan") number = "NaN";
    if (number == "inf") number = "+Inf";
    if (number == "-inf") number = "-Inf";
    add_metric(text, name, type_name(type), help, std::string(name) + ' ' + number);
}

void add_gauge(std::string& text, const char* name, const char* help, double value) {
    add_sample(text, name, outputs::MetricType::gauge, help, number_text(value));
}

// Every value the table gives a metric form, as a sample.
std::string report_metrics(const StatusReport& r) {
    std::string m;
    for (const outputs::ReportColumn& column : outputs::report_columns()) {
        const outputs::MetricForm& metric = column.metric;
        if (metric.name == nullptr) continue;
        add_sample(m, metric.name, metric.type, metric.help,
                   std::visit(MetricSample{metric.units_per_base}, column.read(r)));
    }
    return m;
}

std::string value_row(const std::string& label, const std::string& escaped_value) {
    return "<dt>" + label + "</dt><dd>" + escaped_value + "</dd>\n";
}

// A row for each label of the table, in the order the labels first appear, holding the
// values that carry it.
std::string report_rows(const StatusReport& r) {
    struct Row {
        std::string_view label;
        std::string values;
    };
    std::vector<Row> rows;
    for (const outputs::ReportColumn& column : outputs::report_columns()) {
        const outputs::PageForm& page = column.page;
        if (page.label == nullptr) continue;
        std::string value = std::visit(PageField{}, column.read(r));
        if (*column.unit != '\0') value += std::string(" ") + column.unit;
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const Row& each) { return each.label == page.label; });
        if (row == rows.end()) {
            rows.push_back({page.label, html_escape(value)});
        } else {
            row->values += html_escape(page.joiner + value);
        }
    }
    std::string html;
    for (const Row& row : rows) html += value_row(std::string(row.label), row.values);
    return html;
}

}  // namespace

std::shared_ptr<const WebSnapshot> make_web_snapshot(const StatusReport& report,
                                                     const Screen& picture,
                                                     const WebSnapshot* before) {
    auto snapshot = std::make_shared<WebSnapshot>();
    snapshot->reports = report.number;
    snapshot->png = encode_png(picture);
    snapshot->last_report_host_s = report.host_utc_s;
    snapshot->last_report_utc = session::utc_iso8601(report.host_utc_s);
    snapshot->report_json = outputs::report_json(report);
    // A report that is not a status screen moves no gauge: they stay as the last complete one
    // set them, or absent before any.
    if (report.complete) {
        snapshot->report_metrics = report_metrics(report);
    } else if (before != nullptr) {
        snapshot->report_metrics = before->report_metrics;
    }
    snapshot->incomplete_reports =
        (before != nullptr ? before->incomplete_reports : 0) + (report.complete ? 0 : 1);
    snapshot->values_html = report_rows(report);
    return snapshot;
}

WebSnapshot SnapshotStore::empty_snapshot() {
    WebSnapshot snapshot;
    snapshot.report_json = "null";
    return snapshot;
}

void SnapshotStore::publish(std::shared_ptr<const WebSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    current_.swap(snapshot);
    // The old snapshot goes when the lock is given back (snapshot's destructor), unless a
    // request still holds it.
}

std::shared_ptr<const WebSnapshot> SnapshotStore::latest() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::string status_json(const WebSnapshot& s, bool port_open) {
    return outputs::status_json(s.reports, s.last_report_utc, port_open, s.report_json);
}

std::string metrics_text(const WebSnapshot& s, bool port_open, const std::string& version) {
    std::string m = s.report_metrics;
    if (!s.last_report_utc.empty()) {
        add_gauge(m, "rivo_last_report_timestamp_seconds",
                  "Host time of the last status report, seconds since 1970 UTC.",
                  s.last_report_host_s);
    }
    add_metric(m, "rivo_reports_total", "counter",
               "Status reports drawn since the monitor started.",
               "rivo_reports_total " + std::to_string(s.reports));
    add_metric(m, "rivo_incomplete_reports_total", "counter",
               "Status reports drawn since the monitor started whose reply held no whole status "
               "screen (not data: the gauges keep the last complete report's values).",
               "rivo_incomplete_reports_total " + std::to_string(s.incomplete_reports));
    add_gauge(m, "rivo_port_open", "Whether the serial port's device is there now (1) or not (0).",
              port_open ? 1 : 0);
    // A label value escapes backslash, quote and line feed.
    std::string label;
    for (const char c : version) {
        if (c == '\\' || c == '"') label += '\\';
        if (c == '\n') {
            label += "\\n";
            continue;
        }
        label += c;
    }
    add_metric(m, "rivo_build_info", "gauge", "The monitor's build; always 1.",
               "rivo_build_info{version=\"" + label + "\"} 1");
    return m;
}

std::string values_html(const WebSnapshot& s, bool port_open) {
    std::string rows = s.last_report_utc.empty()
                           ? value_row("Report", "none yet: waiting for the first status report")
                           : value_row("Report", std::to_string(s.reports) + " at " +
                                                     page_time(s.last_report_host_s)) +
                                 s.values_html;
    rows += value_row("Serial port", port_open ? "open" : "closed (device not there)");
    return rows;
}

}  // namespace rivo::web
