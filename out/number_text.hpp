#pragma once

#include <string>

// Numbers as the outputs print them: the shortest text that reads back as the same value, so
// nothing of the precision that drew the picture is lost and nothing is made up.
namespace rivo {

std::string number_text(float value);   // "12.5", "1e-09", "nan", "inf", "-inf"
std::string number_text(double value);  // the same for a double

// A host time as ISO 8601 UTC with milliseconds, "2026-12-21T04:30:07.250Z" (milliseconds
// cut, not rounded, so a time never shows a second that has not begun). Times outside the
// years 1970-9999 show as "1970-01-01T00:00:00.000Z".
std::string utc_iso8601_ms(double utc_s);

}  // namespace rivo
