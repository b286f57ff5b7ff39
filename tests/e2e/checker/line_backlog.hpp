#pragma once

#include <cstdint>

#include "sim/scenario.hpp"
#include "tests/e2e/checker/byte_record.hpp"

// When the simulator's line is free again after a fault that puts bytes on it. The simulator
// sends everything through one queue at the line's pace, so echoes and answers to queries the
// monitor sent during a long fault wait behind the fault's bytes: good replies come back only
// once that backlog has gone out. Worked out from the record (every byte received is echoed,
// every carriage return answered) and the receiver model (how long each answer is).
namespace rivo::testing {

struct LineFault {
    double at_s = 0;
    long long bytes = 0;  // what the fault puts on the line
    bool paced = true;    // false for a burst, which goes out at once
};

// The first moment after the fault began at which nothing waited to be sent.
double line_free_after(const ByteRecordSummary& record, sim::Scenario scenario, std::uint64_t seed,
                       const LineFault& fault, double byte_time_s);

}  // namespace rivo::testing
