#pragma once

#include <limits>

#include "receiver/lock_states.hpp"

namespace rivo::analysis {

// One status report as the data log keeps it: what the analysis reads of a row.
struct LoggedReport {
    double host_utc_s = 0;         // when it was drawn, seconds since 1970 UTC
    double update_interval_s = 0;  // the update interval in effect; a report every half of it
    int lock_code = 0;             // 4 locked, 3 recover, 2 hold, 1 power-up, 0 no state marked
    double pps_offset_ns = 0;      // the raw 1PPS offset of this report
    double efc = 0;
    double tracked = 0;  // satellites tracked
    // Read when the log has their columns (the history charts draw them); NaN otherwise.
    double pps_smoothed_ns = std::numeric_limits<double>::quiet_NaN();
    double in_view = std::numeric_limits<double>::quiet_NaN();
    bool complete = true;  // the buffer held a whole status screen; otherwise not data
};

// The lock codes and their words are the receiver profile's.
using receiver::kHighestLockCode;
using receiver::kLockedCode;
using receiver::lock_key;
using receiver::lock_word;

}  // namespace rivo::analysis
