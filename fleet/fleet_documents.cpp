#include "fleet/fleet_documents.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/json_writer.hpp"
#include "base/number_text.hpp"
#include "base/utc_time.hpp"
#include "outputs/events_file.hpp"

namespace rivo::fleet {

namespace {

void optional_number(JsonWriter& json, const char* key, const std::optional<double>& value) {
    json.key(key);
    if (value) json.number(*value);
    else json.null();
}

void optional_time(JsonWriter& json, const char* key, const std::optional<double>& utc_s) {
    json.key(key);
    if (utc_s) json.string(utc_iso8601(*utc_s));
    else json.null();
}

std::map<std::string, int> counts_of(const std::vector<ReceiverRow>& rows) {
    std::map<std::string, int> counts;
    for (const ReceiverRow& row : rows) ++counts[row.state];
    return counts;
}

// Text cut or padded to width columns (the names are ASCII: topic levels the monitors
// check; anything else is cut by bytes, which a terminal shows as it can).
std::string cell(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    text.append(width - text.size(), ' ');
    return text;
}

std::string short_number(const std::optional<double>& value, int digits) {
    return value ? number_text(*value, digits) : "";
}

}  // namespace

std::string duration_text(double seconds) {
    if (!std::isfinite(seconds)) return "";
    const double s = std::max(0.0, seconds);
    if (s < 10) return number_text(std::round(s * 10) / 10, 3) + " s";
    const long long whole = static_cast<long long>(std::round(std::min(s, 9e15)));
    char text[48];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%lld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    } else if (whole < 86400) {
        std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld d %02lld h", whole / 86400, whole / 3600 % 24);
    }
    return text;
}

std::string fleet_json(const std::vector<ReceiverRow>& rows, double now_s) {
    JsonWriter json;
    json.reserve(rows.size() * 400 + 200);
    json.open_object();
    json.key("generated_utc");
    json.string(utc_iso8601(now_s));
    json.key("receivers");
    json.open_array();
    for (const ReceiverRow& row : rows) {
        json.open_object();
        json.key("name");
        json.string(row.name);
        json.key("state");
        json.string(row.state);
        optional_time(json, "since_utc", row.since_utc_s);
        optional_number(json, "holdover_s", row.holdover_s);
        optional_number(json, "pps_offset_ns", row.pps_offset_ns);
        optional_number(json, "efc", row.efc);
        optional_number(json, "tracked", row.tracked);
        optional_time(json, "last_report_utc", row.last_report_utc_s);
        json.key("lock_word");
        json.string(row.lock_word);
        json.key("view_url");
        if (row.view_url.empty()) json.null();
        else json.string(row.view_url);
        json.key("last_event");
        if (row.last_event) json.json(outputs::event_json(*row.last_event, row.name));
        else json.null();
        json.close_object();
    }
    json.close_array();
    json.key("counts");
    json.open_object();
    const auto counts = counts_of(rows);
    for (const std::string_view word : kStateWords) {
        const auto found = counts.find(std::string(word));
        json.key(word);
        json.whole(found == counts.end() ? 0 : found->second);
    }
    json.close_object();
    json.close_object();
    return json.take() + "\n";
}

std::string fleet_metrics(const std::vector<ReceiverRow>& rows, bool broker_connected,
                          const std::string& version) {
    std::string text =
        "# HELP rivo_fleet_receivers Receivers the fleet knows of, by the state it gives each "
        "(worst first: offline, silent, port_gone, not_heard, holdover, the other states "
        "without lock, alarm, locked).\n"
        "# TYPE rivo_fleet_receivers gauge\n";
    const auto counts = counts_of(rows);
    for (const std::string_view word : kStateWords) {
        const auto found = counts.find(std::string(word));
        text += "rivo_fleet_receivers{state=\"" + std::string(word) + "\"} " +
                std::to_string(found == counts.end() ? 0 : found->second) + "\n";
    }
    text +=
        "# HELP rivo_fleet_broker_connected Whether the fleet is connected to its MQTT broker "
        "(1) or not (0).\n# TYPE rivo_fleet_broker_connected gauge\nrivo_fleet_broker_connected " +
        std::string(broker_connected ? "1" : "0") +
        "\n# HELP rivo_build_info The rivo-fleet build.\n# TYPE rivo_build_info gauge\n"
        "rivo_build_info{program=\"rivo-fleet\",version=\"" +
        version + "\"} 1\n";
    return text;
}

std::string fleet_text(const std::vector<ReceiverRow>& rows, double now_s) {
    std::size_t name_width = 4;
    for (const ReceiverRow& row : rows) name_width = std::max(name_width, row.name.size());
    name_width = std::min<std::size_t>(name_width, 16);
    const std::size_t widths[] = {name_width, 9, 23, 10, 8, 7, 4, 10};
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += ' ';
            out += i < std::size(widths) ? cell(cells[i], widths[i]) : cells[i];
        }
        if (out.size() > kTextColumns) out.resize(kTextColumns);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::string text = line({"NAME", "STATE", "SINCE", "HOLDOVER", "PPS NS", "EFC", "SATS",
                             "AGE", "LAST EVENT"});
    for (const ReceiverRow& row : rows) {
        text += line({row.name, row.state,
                      row.since_utc_s ? utc_reading_text(*row.since_utc_s) : "",
                      row.holdover_s && *row.holdover_s > 0 ? duration_text(*row.holdover_s) : "",
                      short_number(row.pps_offset_ns, 4), short_number(row.efc, 7),
                      short_number(row.tracked, 2),
                      row.last_report_utc_s ? duration_text(now_s - *row.last_report_utc_s) : "",
                      row.last_event ? row.last_event->name : ""});
    }
    return text;
}

}  // namespace rivo::fleet
