#include "fleet/event_reading.hpp"

#include "base/json_reader.hpp"

namespace rivo::fleet {

std::optional<analysis::Event> read_event_json(std::string_view text) {
    const std::optional<JsonValue> doc = parse_json(text);
    if (!doc || doc->kind() != JsonValue::Kind::Object) return std::nullopt;
    const auto name = doc->string("event");
    const auto time_s = doc->number("host_utc_s");
    if (!name || name->empty() || !time_s) return std::nullopt;
    analysis::Event event;
    event.name = *name;
    event.host_utc_s = *time_s;
    event.receiver = doc->string("receiver").value_or("");
    event.message = doc->string("message").value_or("");
    if (const auto report = doc->number("report"); report && *report >= 0 && *report < 9e15)
        event.report = static_cast<long long>(*report);
    if (const auto priority = doc->number("priority"); priority && *priority >= 0 && *priority <= 7)
        event.priority = static_cast<int>(*priority);
    if (const JsonValue* figures = doc->find("figures");
        figures != nullptr && figures->kind() == JsonValue::Kind::Object) {
        for (const auto& [figure, value] : figures->members()) {
            switch (value.kind()) {
                case JsonValue::Kind::Number:
                    event.figures.push_back({figure, value.number_text(), true});
                    break;
                case JsonValue::Kind::String:
                    event.figures.push_back({figure, value.as_string(), false});
                    break;
                case JsonValue::Kind::Boolean:
                    event.figures.push_back({figure, value.as_boolean() ? "true" : "false", true});
                    break;
                case JsonValue::Kind::Null:
                    event.figures.push_back({figure, "null", true});
                    break;
                default:
                    break;  // no figure is an array or object
            }
        }
    }
    return event;
}

}  // namespace rivo::fleet
