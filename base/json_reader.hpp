#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one way the program reads JSON (what other programs of ours wrote: a monitor's state
// and events, an events file's lines): a whole document into a tree of values. Strict
// RFC 8259, nesting at most kDepth deep; anything else is no document.
namespace rivo {

class JsonValue {
  public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    static constexpr int kDepth = 64;

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }

    // The member of an object, or none (also for a value that is no object).
    const JsonValue* find(std::string_view name) const;
    // A member read as its kind, or none when it is missing or of another kind.
    std::optional<double> number(std::string_view name) const;
    std::optional<std::string> string(std::string_view name) const;
    std::optional<bool> boolean(std::string_view name) const;

    double as_number() const { return number_; }
    bool as_boolean() const { return boolean_; }
    const std::string& as_string() const { return text_; }
    const std::vector<JsonValue>& items() const { return items_; }
    // An object's members in the order written.
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
    // A number as written in the document ("1e-9"), so that it can be passed on unchanged.
    const std::string& number_text() const { return text_; }

  private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;  // a string's value, a number's text
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// The document, or none when text is not one JSON value (with nothing but white space
// around it).
std::optional<JsonValue> parse_json(std::string_view text);

}  // namespace rivo
