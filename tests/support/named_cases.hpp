#pragma once

#include <gtest/gtest.h>

#include <string>

namespace rivo::testing {

// Names each case of a parameterised suite by its `name` field, so that test names read as
// what the case is. Give the case type a PrintTo that prints the name as well: GoogleTest
// prints a parameter it has no printer for as its raw bytes, padding and pointers included.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace rivo::testing
