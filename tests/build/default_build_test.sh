#!/usr/bin/env bash
# Builds the project the way CMake's defaults give it, as a packager or a newcomer types it:
#   default_build_test.sh SOURCE_DIR
# `cmake -B build && cmake --build build && ctest --test-dir build`: the default generator
# (Unix Makefiles, which knows a file made in another folder only through a target that makes
# it), no build type and no preset. The tree builds, its tests of the logic, the design and the
# pictures pass, and the clang-tidy test finds the compile database it reads.
set -euo pipefail
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# Prints the last lines of a step's output when it fails, and stops there.
step() {
    local what=$1 log=$scratch/$2.log
    shift 2
    if ! "$@" >"$log" 2>&1; then
        tail -n 30 "$log" | sed 's/^/    /'
        echo "FAILED: $what"
        exit 1
    fi
    echo "ok: $what"
}

# What a developer's shell may set would change the defaults under test.
unset CMAKE_GENERATOR CMAKE_BUILD_TYPE CMAKE_EXPORT_COMPILE_COMMANDS CMAKE_CONFIGURATION_TYPES
step "cmake -B build configures with CMake's defaults" configure cmake -S "$source" -B "$build"
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
check "the default generator is Unix Makefiles (it is '$generator')" "[[ '$generator' == 'Unix Makefiles' ]]"
step "cmake --build build builds every target" build cmake --build "$build" -j 4
step "ctest --test-dir build passes the logic's, the design's and the pictures' tests" unit \
    ctest --test-dir "$build" -R '^(booking|design|assets)\.' --output-on-failure
check "the clang-tidy test has its compile database" \
    "grep -q '/window/frm_main.cpp\"' '$build/compile_commands.json'"
listed=$(ctest --test-dir "$build" -N -R '^format\.clang_tidy$' | grep -c 'format.clang_tidy' || true)
check "the tree has the clang-tidy test" "(( $listed == 1 ))"

echo "$failures failed"
exit $((failures > 0))
