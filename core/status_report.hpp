#pragma once

#include "context/monitor.hpp"

namespace rivo {

// Handles one status screen in the reply buffer, once reply dispatch has found one: decodes
// it, reprints the panel, adds this report's points to the strip charts at the chart column,
// redraws the sky plot, scrolls the charts once the column has run past 632, sets the
// reply-complete flag to 1 and hands the report to the outputs. Every step is a check point,
// so their order decides when a query can go out; the drawing is display/'s, the decoding
// decode/'s. The text cursor is back where it was before the sky plot is drawn.
void status_report(Monitor& m);

// Gives reply dispatch (link/, which cannot reach core/) the status screen's handling above.
void install_status_report(Monitor& m);

}  // namespace rivo
