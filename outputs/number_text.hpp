#pragma once

#include <string>

// Numbers as the outputs print them: the shortest text that reads back as the same value, so
// nothing of the precision that drew the picture is lost and nothing is made up.
namespace rivo::outputs {

std::string number_text(float value);   // "12.5", "1e-09", "nan", "inf", "-inf"
std::string number_text(double value);  // the same for a double

}  // namespace rivo::outputs
