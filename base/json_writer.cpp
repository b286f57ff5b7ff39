#include "base/json_writer.hpp"

#include <cmath>

#include "base/number_text.hpp"
#include "base/text_escape.hpp"

namespace rivo {

namespace {

// JSON has no NaN or infinity: such a number is null.
template <typename Number, typename... Digits>
void append_finite(std::string& out, Number value, Digits... significant_digits) {
    if (std::isfinite(value))
        append_number_text(out, value, significant_digits...);
    else
        out += "null";
}

}  // namespace

void JsonWriter::open(char bracket) {
    comma();
    text_ += bracket;
    first_ = true;
}

void JsonWriter::close(char bracket) {
    text_ += bracket;
    first_ = false;
}

void JsonWriter::key(std::string_view name) {
    comma();
    append_json_string(text_, name);
    text_ += ':';
    first_ = true;  // the value follows without a comma
}

void JsonWriter::string(std::string_view value) {
    comma();
    append_json_string(text_, value);
}

void JsonWriter::number(double value) {
    comma();
    append_finite(text_, value);
}

void JsonWriter::number(float value) {
    comma();
    append_finite(text_, value);
}

void JsonWriter::number(double value, int significant_digits) {
    comma();
    append_finite(text_, value, significant_digits);
}

void JsonWriter::whole(long long value) {
    comma();
    text_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    comma();
    text_ += value ? "true" : "false";
}

void JsonWriter::null() {
    comma();
    text_ += "null";
}

void JsonWriter::json(std::string_view value) {
    comma();
    text_ += value;
}

void JsonWriter::comma() {
    if (!first_) text_ += ',';
    first_ = false;
}

}  // namespace rivo
