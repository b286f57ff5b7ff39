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

// The same, added to the end of `out` (for documents built in one string).
void append_number_text(std::string& out, float value);
void append_number_text(std::string& out, double value);
void append_number_text(std::string& out, double value, int significant_digits);

}  // namespace rivo
