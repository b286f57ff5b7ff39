#include "base/json_writer.hpp"

#include <cmath>

#include "base/number_text.hpp"
#include "base/text_escape.hpp"

namespace rivo {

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
    if (std::isfinite(value))
        append_number_text(text_, value);
    else
        text_ += "null";
}

void JsonWriter::number(float value) {
    comma();
    if (std::isfinite(value))
        append_number_text(text_, value);
    else
        text_ += "null";
}

void JsonWriter::number(double value, int significant_digits) {
    comma();
    if (std::isfinite(value))
        append_number_text(text_, value, significant_digits);
    else
        text_ += "null";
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
