#!/usr/bin/env bash
# Builds the project the way CMake's defaults give it, as a packager or a newcomer types it:
#   default_build_test.sh SOURCE_DIR
# `cmake -B build && cmake --build build && ctest --test-dir build`: the default generator
# (Unix Makefiles, which knows a file made in another folder only through a target that makes
# it), no build type and no preset. The tree builds, its tests of the logic, the design and the
# pictures pass, and the clang-tidy test finds the compile database it reads.
# It builds a source tarball's tree, as a release hands it out: without debian/, which is the
# Debian package's and not the program's, and on a system without dpkg-dev, whose programs are
# hidden in a private mount namespace. `cmake --install` then installs the program with what a
# desktop needs of it and its manual page; a Release configuration, which takes its flags from
# dpkg-buildflags, says so and how to do without.
set -euo pipefail
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/source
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

mkdir "$tree"
tar -C "$source" --exclude=./debian --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . |
    tar -C "$tree" -xf -
# dpkg-dev's programs, each covered by an empty file that is not executable, so that neither
# CMake's look-up nor a run finds them.
: >"$scratch/hidden"
mapfile -t dpkg_dev < <(dpkg-query -L dpkg-dev | grep '^/usr/bin/.')
namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --user --map-root-user --mount --propagation private)
without_dpkg_dev() {
    "${namespace[@]}" sh -c 'hidden=$1; shift
        while [ "$1" != -- ]; do mount --bind "$hidden" "$1" || exit; shift; done
        shift; exec "$@"' sh "$scratch/hidden" "${dpkg_dev[@]}" -- "$@"
}
hidden() {
    printf '%s\n' "${dpkg_dev[@]}" | grep -qx /usr/bin/dpkg-parsechangelog &&
        ! without_dpkg_dev sh -c 'command -v dpkg-parsechangelog || dpkg-buildflags' >/dev/null 2>&1
}
check "the tree has no debian/" "[[ ! -e $tree/debian ]]"
check "dpkg-dev's ${#dpkg_dev[@]} programs, dpkg-parsechangelog among them, are hidden" hidden

# What a developer's shell may set would change the defaults under test.
unset CMAKE_GENERATOR CMAKE_BUILD_TYPE CMAKE_EXPORT_COMPILE_COMMANDS CMAKE_CONFIGURATION_TYPES
step "cmake -B build configures with CMake's defaults" configure \
    without_dpkg_dev cmake -S "$tree" -B "$build"
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
check "the default generator is Unix Makefiles (it is '$generator')" "[[ '$generator' == 'Unix Makefiles' ]]"
step "cmake --build build builds every target" build without_dpkg_dev cmake --build "$build" -j 4
step "ctest --test-dir build passes the logic's, the design's and the pictures' tests" unit \
    without_dpkg_dev ctest --test-dir "$build" -R '^(booking|design|assets)\.' --output-on-failure
step "cmake --install build installs it" install \
    without_dpkg_dev cmake --install "$build" --prefix "$scratch/prefix"
for path in bin/tamrix-air share/applications/com.tamrixair.Reservations.desktop \
    share/metainfo/com.tamrixair.Reservations.metainfo.xml \
    share/icons/hicolor/48x48/apps/com.tamrixair.Reservations.png share/man/man1/tamrix-air.1; do
    check "the install has $path" "[[ -s $scratch/prefix/$path ]]"
done
# CMake wraps the message's lines.
release_refused() {
    local said
    ! said=$(without_dpkg_dev cmake -S "$tree" -B "$scratch/release" \
        -DCMAKE_BUILD_TYPE=Release 2>&1) &&
        tr -s ' \n' '  ' <<<"$said" | grep -q 'dpkg-buildflags, which is not installed' &&
        grep -q -- '-DTAMRIX_DPKG_BUILDFLAGS=OFF' <<<"$said" ||
        { printf '%s\n' "$said" | tail -n 8 | sed 's/^/    /'; return 1; }
}
check "a Release configuration stops without dpkg-buildflags, saying what to install or turn off" \
    release_refused
check "the clang-tidy test has its compile database" \
    "grep -q '/window/frm_main.cpp\"' '$build/compile_commands.json'"
listed=$(ctest --test-dir "$build" -N -R '^format\.clang_tidy$' | grep -c 'format.clang_tidy' || true)
check "the tree has the clang-tidy test" "(( $listed == 1 ))"

echo "$failures failed"
exit $((failures > 0))
