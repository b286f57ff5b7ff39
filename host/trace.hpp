#pragma once

// Timestamps of chosen moments on standard error, for measuring how long a reply takes to reach
// the picture. Compiled in only in a measurement build (-DRIVO_TRACE=ON); in every other build
// RIVO_TRACE_MARK expands to nothing, so the marks cost nothing.
//
// Each mark is one line: "rivo-trace SECONDS.NANOSECONDS WHAT", the time read from
// CLOCK_MONOTONIC, the clock rivo-sim stamps its bytes with, so the two logs line up.

#ifdef RIVO_TRACE

#include <time.h>

#include <cstdio>

namespace rivo::trace {

inline void mark(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Standard error is unbuffered: the line is out before the call returns.
    std::fprintf(stderr, "rivo-trace %lld.%09ld %s\n", static_cast<long long>(now.tv_sec),
                 static_cast<long>(now.tv_nsec), what);
}

}  // namespace rivo::trace

#define RIVO_TRACE_MARK(what) ::rivo::trace::mark(what)

#else

#define RIVO_TRACE_MARK(what) static_cast<void>(0)

#endif
