#include "outputs/status_json.hpp"

#include <cmath>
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

// A time as the document spells it, or null for none.
void time_or_null(JsonWriter& json, const char* key, double utc_s) {
    json.key(key);
    if (std::isnan(utc_s))
        json.null();
    else
        json.string(session::utc_iso8601(utc_s));
}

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
                        std::string_view last_report_json, const StatusNow* now) {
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
    if (now == nullptr) {
        json.boolean(port_open);
    } else {
        const analysis::Liveness& live = now->live;
        json.boolean(live.port_open);
        json.key("receiver_answering");
        json.boolean(live.answering);
        time_or_null(json, "silent_since_utc", live.silent_since_utc_s);
        time_or_null(json, "port_closed_since_utc", live.port_closed_since_utc_s);
        time_or_null(json, "started_utc", live.started_utc_s);
        json.key("holdover_s");
        json.number(live.holdover_s);
        json.key("silence_limit_s");
        json.number(live.silence_limit_s);
        json.key("update_interval_s");
        json.number(live.update_interval_s);
        if (!now->view_url.empty()) {
            json.key("view_url");
            json.string(now->view_url);
        }
    }
    json.key("last_report");
    json.json(last_report_json);
    json.close_object();
    return json.take() + "\n";
}

}  // namespace rivo::outputs
