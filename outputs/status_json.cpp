#include "outputs/status_json.hpp"

#include <cmath>
#include <variant>

#include "base/session_text.hpp"
#include "outputs/number_text.hpp"
#include "outputs/text_escape.hpp"
#include "outputs/value_table.hpp"

namespace rivo::outputs {

namespace {

// A number as JSON has it: JSON has no NaN or infinity, so those are null.
template <typename Number>
std::string json_number(Number value) {
    return std::isfinite(value) ? number_text(value) : "null";
}

// One value as JSON spells it.
struct JsonField {
    std::string operator()(ReportHostTime time) const {
        return json_string(session::utc_iso8601(time.utc_s));
    }
    std::string operator()(long long count) const { return std::to_string(count); }
    std::string operator()(YesNo value) const { return value.yes ? "1" : "0"; }
    std::string operator()(std::string_view text) const { return json_string(text); }
    std::string operator()(float value) const { return json_number(value); }
    std::string operator()(double value) const { return json_number(value); }
};

}  // namespace

std::string report_json(const StatusReport& r) {
    std::string j;
    for (const ReportColumn& column : report_columns()) {
        if (column.listed == Listed::neither) continue;
        j += j.empty() ? "{\"" : ",\"";
        j += column.name;
        j += "\":" + std::visit(JsonField{}, column.read(r));
    }
    j += "}";
    return j;
}

std::string status_json(long long reports, std::string_view last_report_utc, bool port_open,
                        std::string_view last_report_json, std::string_view more_members) {
    std::string j = "{\"reports\":" + std::to_string(reports);
    j += ",\"last_report_utc\":" +
         (last_report_utc.empty() ? std::string("null") : json_string(last_report_utc));
    j += std::string(",\"port_open\":") + (port_open ? "true" : "false");
    j += ",\"last_report\":";
    j += last_report_json;
    j += more_members;
    j += "}\n";
    return j;
}

}  // namespace rivo::outputs
