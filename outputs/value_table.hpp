#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "context/report.hpp"

// The value table: every value a drawn report leaves for the outputs, one row each, carrying
// its name in the data log and the JSON, its metric, and its label on the page. The data log
// (header and rows), the report in /status.json, the report's gauges in /metrics and the values
// beside the picture on the page are all written by walking this one table, so a value added
// to it appears in all four at once and no two documents can disagree on names or order. Each
// document spells the values its own way (outputs/csv_log.cpp, web/web_snapshot.cpp).
//
// The report's number and host time are in the table for the log and the JSON; the web
// documents also carry them as the snapshot's own (reports, last_report_utc, the counters and
// the page's first row), next to what the monitor counts over all reports.
namespace rivo::outputs {

// A report's host time, seconds since 1970 UTC, for the document to spell (ISO 8601).
struct ReportHostTime {
    double utc_s = 0;
};

// A yes-or-no value: 1 or 0 in the log, the JSON and the metrics, "yes" or "no" on the page.
struct YesNo {
    bool yes = false;
};

// One value of one report. Texts point into the report they were read from.
using ReportValue = std::variant<ReportHostTime, long long, YesNo, std::string_view, float, double>;

// Which documents list the value under its name. Every value with a metric form is in the
// metrics and every value with a page form on the page, whatever this says.
enum class Listed {
    log_and_json,  // a column of the data log and a key of the JSON report
    json_only,  // a key of the JSON report (the receiver's texts, which the log spells as numbers)
    neither,    // only in the metrics or on the page (a value derived from another)
};

enum class MetricType { gauge, counter };

// How /metrics shows a value: a metric of this name and type whose sample is the value divided
// by units_per_base (the column's unit in the metric's base unit: 1e9 ns to the second). No
// name: not in the metrics. The metrics show the last report that held a whole status screen.
struct MetricForm {
    const char* name = nullptr;
    MetricType type = MetricType::gauge;
    double units_per_base = 1;
    const char* help = "";
};

// Where the page shows a value: in the row of its label (a row for each label, in the order
// the labels first appear), after the values before it in that row with the joiner between,
// and followed by the column's unit. No label: not on the page.
struct PageForm {
    const char* label = nullptr;
    const char* joiner = "";
};

struct ReportColumn {
    const char* name;  // the data log's header and the JSON's key
    ReportValue (*read)(const StatusReport& report);
    Listed listed = Listed::log_and_json;
    const char* unit = "";  // of the value as the log and the JSON carry it; "" for none
    MetricForm metric = {};
    PageForm page = {};
};

// The table, in the order the documents list the values.
std::span<const ReportColumn> report_columns();

// The lock word without the padding it carries for the panel.
std::string_view lock_word(const StatusReport& report);

}  // namespace rivo::outputs
