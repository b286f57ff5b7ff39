#pragma once

#include <string>

// Numbers as the outputs print them, in one place, so that the data log, the JSON documents,
// the metrics and the pages spell a value alike wherever they agree on its precision.
namespace rivo {

// The shortest text that reads back as the same value, so nothing of the precision that drew
// the picture is lost and nothing is made up: "12.5", "1e-09", "nan", "inf", "-inf".
std::string number_text(float value);
std::string number_text(double value);  // the same for a double

// At most `significant_digits` digits (1 to 17), trailing zeros dropped, exactly as printf's
// "%.<digits>g" writes it: "0.1" at 9 digits for 0.1f read as a double is "0.100000001".
std::string number_text(double value, int significant_digits);

// A figure as a person reads it on the pages and in the events' messages, by the pages' own
// rule (figures() of web/pages/page_rules.js): six significant digits, trailing zeros dropped,
// an exponent only below 1e-4 and from 1e6 on: "12.3457", "1.2e-05", "1.23457e+06".
std::string reading_text(double value);
// A count or a setting such as the EFC, read as a whole: a whole value below 1e15 in full,
// with no exponent ("100000", "1234567"); anything else as reading_text.
std::string whole_reading_text(double value);

// The same, added to the end of `out` (for documents built in one string).
void append_number_text(std::string& out, float value);
void append_number_text(std::string& out, double value);
void append_number_text(std::string& out, double value, int significant_digits);

}  // namespace rivo
