#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one is a finding, so the fuzzer stops there and
// keeps the input.
#define RIVO_FUZZ_CHECK(condition)                                                                \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
