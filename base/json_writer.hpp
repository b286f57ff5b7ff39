#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The one way the program writes JSON: a document built as it goes, each value placed after a
// comma where one already stands in the object or array being written. Strings are escaped as
// json_string does (base/text_escape.hpp); a number that JSON cannot hold (NaN, infinity) is
// written null.
namespace rivo {

class JsonWriter {
  public:
    void open_object() { open('{'); }
    void close_object() { close('}'); }
    void open_array() { open('['); }
    void close_array() { close(']'); }
    // An object's member name; its value follows.
    void key(std::string_view name);

    void string(std::string_view value);
    // The shortest text that reads back as the same value (base/number_text.hpp).
    void number(double value);
    void number(float value);
    // At most that many significant digits, as printf's %g.
    void number(double value, int significant_digits);
    void whole(long long value);
    void boolean(bool value);
    void null();
    // A value already written as JSON (a document kept from before), put in as it is.
    void json(std::string_view value);

    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

  private:
    void open(char bracket);
    void close(char bracket);
    void comma();

    std::string text_;
    bool first_ = true;  // nothing stands yet in the object or array, or a key was just written
};

}  // namespace rivo
