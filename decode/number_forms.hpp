#pragma once

#include <string>

// The printed forms of numbers on the status panel.
namespace rivo {

// The smoothed 1PPS offset in its six-character field "####.#": rounded to one decimal (an
// exact half away from zero, judged on the float's exact value), right-aligned, "-" directly
// before the first digit, a single 0 before the point below 1, and a minus sign kept by a
// negative value that rounds to zero. A value that needs more positions than the field has
// prints in full with every digit of its exact value, preceded by "%".
std::string pps_field(float offset_ns);

// The whole panel text "1PPS:  ####.# ns".
std::string pps_panel_text(float offset_ns);

// A number as the panel prints it: a sign position (a space, or "-" for a negative number),
// the digits, and one trailing space: 4 prints as " 4 ", -2 as "-2 ".
std::string number_form(double value);

}  // namespace rivo
