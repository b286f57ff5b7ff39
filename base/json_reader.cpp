#include "base/json_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rivo {

const JsonValue* JsonValue::find(std::string_view name) const {
    if (kind_ != Kind::Object) return nullptr;
    // The last of a repeated name, as most readers take it.
    const auto found = std::find_if(members_.rbegin(), members_.rend(),
                                    [&](const auto& member) { return member.first == name; });
    return found == members_.rend() ? nullptr : &found->second;
}

std::optional<double> JsonValue::number(std::string_view name) const {
    const JsonValue* v = find(name);
    if (v == nullptr || v->kind_ != Kind::Number) return std::nullopt;
    return v->number_;
}

std::optional<std::string> JsonValue::string(std::string_view name) const {
    const JsonValue* v = find(name);
    if (v == nullptr || v->kind_ != Kind::String) return std::nullopt;
    return v->text_;
}

std::optional<bool> JsonValue::boolean(std::string_view name) const {
    const JsonValue* v = find(name);
    if (v == nullptr || v->kind_ != Kind::Boolean) return std::nullopt;
    return v->boolean_;
}

class JsonParser {
  public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> document() {
        JsonValue value;
        space();
        if (!parse(value, 0)) return std::nullopt;
        space();
        if (at_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    bool parse(JsonValue& value, int depth) {
        if (depth > JsonValue::kDepth || at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return object(value, depth);
        if (c == '[') return array(value, depth);
        if (c == '"') {
            value.kind_ = JsonValue::Kind::String;
            return string(value.text_);
        }
        if (word("true")) {
            value.kind_ = JsonValue::Kind::Boolean;
            value.boolean_ = true;
            return true;
        }
        if (word("false")) {
            value.kind_ = JsonValue::Kind::Boolean;
            return true;
        }
        if (word("null")) return true;
        return number(value);
    }

    bool object(JsonValue& value, int depth) {
        value.kind_ = JsonValue::Kind::Object;
        ++at_;
        space();
        if (take('}')) return true;
        for (;;) {
            space();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"' || !string(name)) return false;
            space();
            if (!take(':')) return false;
            space();
            JsonValue member;
            if (!parse(member, depth + 1)) return false;
            value.members_.emplace_back(std::move(name), std::move(member));
            space();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    bool array(JsonValue& value, int depth) {
        value.kind_ = JsonValue::Kind::Array;
        ++at_;
        space();
        if (take(']')) return true;
        for (;;) {
            space();
            JsonValue item;
            if (!parse(item, depth + 1)) return false;
            value.items_.push_back(std::move(item));
            space();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }

    bool number(JsonValue& value) {
        const std::size_t start = at_;
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        value.kind_ = JsonValue::Kind::Number;
        value.text_ = std::string(text_.substr(start, at_ - start));
        value.number_ = std::strtod(value.text_.c_str(), nullptr);
        return std::isfinite(value.number_);
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool string(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!hex4(code)) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned low = 0;
                        if (!(take('\\') && take('u') && hex4(low)) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return false;
                    }
                    utf8(code, out);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    bool hex4(unsigned& code) {
        if (text_.size() - at_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void utf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<JsonValue> parse_json(std::string_view text) {
    return JsonParser(text).document();
}

}  // namespace rivo
