#include "outputs/status_json.hpp"

#include <variant>

#include "base/json_writer.hpp"
#include "base/session_text.hpp"
#include "outputs/value_table.hpp"

namespace rivo::outputs {

namespace {

// One value as JSON spells it.
struct JsonField {
    JsonWriter& json;
    void operator()(ReportHostTime time) const { json.string(session::utc_iso8601(time.utc_s)); }
    void operator()(long long count) const { json.whole(count); }
    void operator()(YesNo value) const { json.whole(value.yes ? 1 : 0); }
    void operator()(std::string_view text) const { json.string(text); }
    void operator()(float value) const { json.number(value); }
    void operator()(double value) const { json.number(value); }
};

}  // namespace

std::string report_json(const StatusReport& r) {
    JsonWriter json;
    json.open_object();
    for (const ReportColumn& column : report_columns()) {
        if (column.listed == Listed::neither) continue;
        json.key(column.name);
        std::visit(JsonField{json}, column.read(r));
    }
    json.close_object();
    return json.take();
}

std::string status_json(long long reports, std::string_view last_report_utc, bool port_open,
                        std::string_view last_report_json, std::string_view more_members) {
    JsonWriter json;
    json.open_object();
    json.key("reports");
    json.whole(reports);
    json.key("last_report_utc");
    if (last_report_utc.empty())
        json.null();
    else
        json.string(last_report_utc);
    json.key("port_open");
    json.boolean(port_open);
    json.key("last_report");
    json.json(last_report_json);
    json.close_object();
    std::string text = json.take();
    text.insert(text.size() - 1, more_members);
    return text + "\n";
}

}  // namespace rivo::outputs
