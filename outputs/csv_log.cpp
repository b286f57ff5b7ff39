#include "outputs/csv_log.hpp"

#include <variant>

#include "base/number_text.hpp"
#include "base/session_text.hpp"
#include "outputs/value_table.hpp"

namespace rivo::outputs {

namespace {

// Nine significant digits read back to the same float; the doubles below are exact copies
// of floats or whole counts, so the same holds for them.
constexpr int kDigits = 9;

// One column's value as the log spells it.
struct CsvField {
    std::string operator()(ReportHostTime time) const { return session::utc_iso8601(time.utc_s); }
    std::string operator()(long long count) const { return std::to_string(count); }
    std::string operator()(YesNo value) const { return value.yes ? "1" : "0"; }
    std::string operator()(std::string_view text) const { return csv_text(text); }
    std::string operator()(double value) const { return number_text(value, kDigits); }
};

bool logged(const ReportColumn& column) {
    return column.listed == Listed::log_and_json;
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
    std::string line;
    for (const ReportColumn& column : report_columns()) {
        if (!logged(column)) continue;
        if (!line.empty()) line += ',';
        line += column.name;
    }
    return line;
}

std::string CsvLog::row(const StatusReport& r) {
    std::string line;
    bool first = true;
    for (const ReportColumn& column : report_columns()) {
        if (!logged(column)) continue;
        if (!first) line += ',';
        first = false;
        line += std::visit(CsvField{}, column.read(r));
    }
    return line;
}

void CsvLog::publish(const StatusReport& report, const Screen&) {
    writer_.write(row(report) + "\n");
}

}  // namespace rivo::outputs
