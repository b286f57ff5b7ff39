#pragma once

#include "receiver/status_layout.hpp"

// The cuts of the status screen the display makes besides the fields themselves
// (receiver/status_layout.hpp).
namespace rivo::status_field {

// The receiver time as the panel prints it and the report carries it: the field, the carriage
// return that ends its line and the first character of the next line. Printed, the carriage
// return moves the text on to the start of the next row.
inline constexpr receiver::BufferSlice kReceiverTimeCut{
    receiver::in_buffer(receiver::field::kReceiverTime).position,
    receiver::field::kReceiverTime.width + 2};

}  // namespace rivo::status_field
