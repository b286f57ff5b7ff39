#include "outputs/events_file_reader.hpp"

#include <algorithm>
#include <cstdlib>

#include "outputs/file_tail.hpp"

namespace rivo::outputs {

namespace {

// A reader of the one JSON shape the events file holds: an object of strings, numbers and one
// object of figures. Anything else is no event.
class EventLine {
  public:
    explicit EventLine(std::string_view text) : text_(text) {}

    std::optional<analysis::Event> read() {
        analysis::Event event;
        bool named = false, timed = false;
        if (!take('{')) return std::nullopt;
        if (take('}')) return std::nullopt;
        do {
            const auto key = string();
            if (!key || !take(':')) return std::nullopt;
            if (*key == "figures") {
                if (!figures(event.figures)) return std::nullopt;
                continue;
            }
            const auto value = scalar();
            if (!value) return std::nullopt;
            if (*key == "event" && !value->is_number) {
                event.name = value->text;
                named = !event.name.empty();
            } else if (*key == "message" && !value->is_number) {
                event.message = value->text;
            } else if (*key == "receiver" && !value->is_number) {
                event.receiver = value->text;
            } else if (*key == "host_utc_s" && value->is_number) {
                event.host_utc_s = std::strtod(value->text.c_str(), nullptr);
                timed = true;
            } else if (*key == "priority" && value->is_number) {
                event.priority = std::clamp(std::atoi(value->text.c_str()), 0, 7);
            } else if (*key == "report" && value->is_number) {
                event.report = std::strtoll(value->text.c_str(), nullptr, 10);
            }
        } while (take(','));
        if (!take('}')) return std::nullopt;
        skip_blanks();
        if (at_ != text_.size() || !named || !timed) return std::nullopt;
        return event;
    }

  private:
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\r')) ++at_;
    }
    bool take(char c) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // A \u escape: the writer spells each byte outside printable ASCII as its own \u00XX; a
    // larger one (from another writer) becomes its UTF-8.
    static void append_code(std::string& out, unsigned code) {
        if (code < 0x100) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            switch (const char e = text_[at_++]) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (text_.size() - at_ < 4) return std::nullopt;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hex_digit(text_[at_++]);
                        if (digit < 0) return std::nullopt;
                        code = code * 16 + static_cast<unsigned>(digit);
                    }
                    append_code(out, code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<analysis::Event::Figure> scalar() {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == '"') {
            auto text = string();
            if (!text) return std::nullopt;
            return analysis::Event::Figure{"", std::move(*text), false};
        }
        const std::size_t from = at_;
        while (at_ < text_.size() &&
               std::string_view("+-.0123456789eE").find(text_[at_]) != std::string_view::npos)
            ++at_;
        if (at_ == from) return std::nullopt;
        return analysis::Event::Figure{"", std::string(text_.substr(from, at_ - from)), true};
    }
    bool figures(std::vector<analysis::Event::Figure>& out) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            auto name = string();
            if (!name || !take(':')) return false;
            auto value = scalar();
            if (!value) return false;
            value->name = std::move(*name);
            out.push_back(std::move(*value));
        } while (take(','));
        return take('}');
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<analysis::Event> read_event_line(std::string_view line) {
    return EventLine(line).read();
}

std::vector<analysis::Event> read_events_file(const std::string& path, double since_utc_s,
                                              std::size_t most_bytes) {
    std::vector<analysis::Event> events;
    read_last_lines(path, most_bytes, [&](const std::string& line) {
        auto event = read_event_line(line);
        if (!event || event->host_utc_s < since_utc_s) return;
        // A monitor's own past is of its one receiver, which every way out names itself.
        event->receiver.clear();
        events.push_back(std::move(*event));
    });
    // A clock set back between runs leaves the file out of order; the list is in time order.
    std::stable_sort(events.begin(), events.end(),
                     [](const analysis::Event& a, const analysis::Event& b) {
                         return a.host_utc_s < b.host_utc_s;
                     });
    return events;
}

}  // namespace rivo::outputs
