#pragma once

#include "context/report.hpp"
#include "receiver/lock_states.hpp"

namespace rivo::testing {

// When the sample report was drawn: 2026-12-21 04:30:07.250 UTC.
inline constexpr double kSampleReportUtc = 1797827407.25;

// A whole status report, the 7th, from a receiver in the lock state of lock_code (its code and
// its word as the decoder leaves it): every value set and each unlike the others, so that a test
// that reads one column cannot pass on another's value. A test sets what it is about on top.
StatusReport sample_report(int lock_code = receiver::kLockedCode);

}  // namespace rivo::testing
