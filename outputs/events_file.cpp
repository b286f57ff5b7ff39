#include "outputs/events_file.hpp"

#include "base/json_writer.hpp"
#include "base/utc_time.hpp"

namespace rivo::outputs {

std::string event_json(const analysis::Event& event, const std::string& receiver) {
    JsonWriter json;
    json.open_object();
    json.key("time");
    json.string(utc_iso8601(event.host_utc_s));
    json.key("host_utc_s");
    json.number(event.host_utc_s);
    json.key("receiver");
    json.string(event.receiver.empty() ? receiver : event.receiver);
    json.key("event");
    json.string(event.name);
    json.key("priority");
    json.whole(event.priority);
    json.key("report");
    json.whole(event.report);
    json.key("message");
    json.string(event.message);
    json.key("figures");
    json.open_object();
    for (const auto& figure : event.figures) {
        json.key(figure.name);
        if (figure.is_number) {
            json.json(figure.text);
        } else {
            json.string(figure.text);
        }
    }
    json.close_object();
    json.close_object();
    return json.take();
}

}  // namespace rivo::outputs
