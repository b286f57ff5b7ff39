#!/usr/bin/env bash
# scripts/check-includes on small trees of its own: the arrows come from the CMake lists alone,
# so a folder the lists add is checked with no change to the script.
# Usage: check_includes_test.sh PATH_TO_CHECK_INCLUDES
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

write() {  # write FILE LINE...
    mkdir -p "$(dirname "$tree/$1")"
    local file=$1
    shift
    printf '%s\n' "$@" >"$tree/$file"
}

expect() {  # expect pass|fail WHAT [TEXT the complaint must hold]
    local want=$1 what=$2 text=${3:-}
    local output status=0
    output=$("$check" "$tree" 2>&1) || status=$?
    if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } ||
        { [ "$want" = fail ] && [ "$status" -eq 0 ]; } ||
        { [ -n "$text" ] && [[ $output != *"$text"* ]]; }; then
        echo "FAIL: $what: expected $want${text:+ with \"$text\"}, got status $status:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

write CMakeLists.txt 'add_subdirectory(low)' 'add_subdirectory(high)' 'add_subdirectory(program)'
write low/CMakeLists.txt 'rivo_library(rivo_low ${CMAKE_CURRENT_SOURCE_DIR})'
write low/low.hpp '#pragma once'
write low/low.cpp '#include "low/low.hpp"'
write high/CMakeLists.txt '# the high floor' \
    'rivo_library(rivo_high ${CMAKE_CURRENT_SOURCE_DIR} rivo_low)'
write high/high.hpp '#pragma once' '#include "low/low.hpp"'
write high/high.cpp '#include "high/high.hpp"' '#include <vector>'
write program/CMakeLists.txt 'add_executable(program main.cpp)' \
    'target_link_libraries(program PRIVATE rivo_high)'
write program/main.cpp '#include "high/high.hpp"' '#include "low/low.hpp"'
expect pass "includes along the links, direct and through a library's links"

write low/low.cpp '#include "low/low.hpp"' '' '#include "high/high.hpp"'
expect fail "an include up from the lower floor" 'low/low.cpp:3: "high/high.hpp" goes against'
write low/low.cpp '#include "low/low.hpp"'

write fresh/CMakeLists.txt 'rivo_library(rivo_fresh ${CMAKE_CURRENT_SOURCE_DIR} HEADERS_ONLY)'
write fresh/fresh.hpp '#pragma once'
write high/high.cpp '#include "high/high.hpp"' '#include "fresh/fresh.hpp"'
expect fail "a new folder's header before the lists link it" 'high/high.cpp:2'
write high/CMakeLists.txt 'rivo_library(rivo_high ${CMAKE_CURRENT_SOURCE_DIR} rivo_low' \
    '             rivo_fresh)'
expect pass "the same include once the new folder is in the library's list"

write program/other.hpp '#pragma once'
write program/CMakeLists.txt 'add_executable(program main.cpp)' \
    'file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)' \
    'rivo_stage_headers(program PRIVATE ${headers})' \
    'target_link_libraries(program PRIVATE rivo_high)'
write program/main.cpp '#include "program/other.hpp"' '#include "fresh/fresh.hpp"'
expect pass "a program folder's own headers and what its target reaches"

write low/CMakeLists.txt 'rivo_library(rivo_low ${CMAKE_CURRENT_SOURCE_DIR})' \
    'target_link_libraries(rivo_low PRIVATE rivo_fresh)'
write high/CMakeLists.txt 'rivo_library(rivo_high ${CMAKE_CURRENT_SOURCE_DIR} rivo_low)'
write low/low.cpp '#include "low/low.hpp"' '#include "fresh/fresh.hpp"'
write high/high.cpp '#include "high/high.hpp"'
write program/main.cpp '#include "high/high.hpp"'
expect pass "a private link serves its own library"
write high/high.cpp '#include "high/high.hpp"' '#include "fresh/fresh.hpp"'
expect fail "a private link is not passed on to the library's users" 'high/high.cpp:2'
write high/high.cpp '#include "high/high.hpp"'

write low/low.cpp '#include "low.hpp"'
expect fail "a header of ours not named by its folder" 'name our headers by their folder'
write low/low.cpp '#include <SDL.h>'
expect fail "SDL outside platform/window" '<SDL.h> belongs to platform/window alone'
write low/low.cpp '#include "low/low.hpp"'
write platform/window/window.cpp '#include <SDL.h>' '#include <X11/Xlib.h>'
write platform/serial/line.cpp '#include <termios.h>'
write tests/platform/serial/line_test.cpp '#include <termios.h>'
expect pass "the window's and the line's headers in their own folders and tests"
write platform/window/window.cpp '#include <termios.h>'
expect fail "termios in the window's folder" '<termios.h> belongs to platform/serial alone'
rm -r "$tree/platform" "$tree/tests/platform"

write tool/CMakeLists.txt \
    'file(GLOB tool_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)' \
    'list(REMOVE_ITEM tool_sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)' \
    'rivo_library(rivo_tool ${CMAKE_CURRENT_SOURCE_DIR} rivo_low SOURCES ${tool_sources})' \
    'add_executable(tool main.cpp)' 'target_link_libraries(tool PRIVATE rivo_tool rivo_high)'
write tool/main.cpp '#include "high/high.hpp"'
write tool/part.cpp '#include "low/low.hpp"'
expect pass "a program beside its library, its sources told apart by the lists"
write tool/part.cpp '#include "high/high.hpp"'
expect fail "the library's file is held to the library's links" 'tool/part.cpp:1'
write tool/part.cpp '#include "low/low.hpp"'

write low/CMakeLists.txt 'rivo_library(rivo_low ${CMAKE_CURRENT_SOURCE_DIR} rivo_high)'
expect fail "libraries that link each other in a circle" \
    'the libraries link in a circle: rivo_high (high) -> rivo_low (low) -> rivo_high (high)'
write low/CMakeLists.txt 'rivo_library(rivo_low ${CMAKE_CURRENT_SOURCE_DIR})'

write tests/CMakeLists.txt 'add_executable(all_tests low_test.cpp)' \
    'target_include_directories(all_tests PRIVATE ${PROJECT_SOURCE_DIR})'
write tests/low_test.cpp '#include "high/high.hpp"' '#include "program/other.hpp"'
expect pass "a target that sees the source root includes anything"

[ "$failures" -eq 0 ]
