#!/usr/bin/env bash
# A plain CMake build, where the builder sets no SOURCE_DATE_EPOCH, embeds the same Qt resources
# however late it runs:  resources_test.sh SOURCE_DIR WORK_DIR
# Two release trees make their resources one after the other, and nothing else: Ninja builds
# rcc's output by name, with the pictures it embeds. The pictures are rendered afresh in each, so
# their files' times differ, and rcc's output must not, but for the comments that name each file
# by its path in the tree. The time rcc is given is the release's, the time of the newest
# debian/changelog entry, which dpkg-buildpackage gives the package's build: CMake keeps its own
# copy of it, since a source tarball need not carry debian/.
# The first tree also compiles one object, with the release's flags, which must map the source
# folder out of it.
source "$(dirname "$0")/steps.sh"
source=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
plain=(env -u SOURCE_DATE_EPOCH -u QT_RCC_SOURCE_DATE_OVERRIDE)
for tree in first second; do
    step "configuring the $tree tree" "${plain[@]}" cmake -G Ninja -S "$source" -B "$work/$tree" \
        -DCMAKE_BUILD_TYPE=Release -DTAMRIX_TESTS=OFF -DTAMRIX_BENCH=OFF
    mapfile -t outputs < <(ninja -C "$work/$tree" -t targets all |
        sed -n 's/^\([^/][^:]*qrc_[^:/]*\.cpp\): CUSTOM_COMMAND$/\1/p' | sort)
    echo "rcc's output in the $tree tree: ${outputs[*]}"
    ((${#outputs[@]} >= 4)) || { echo "FAILED: expected rcc's output for 4 resources"; exit 1; }
    step "making the $tree tree's resources" "${plain[@]}" ninja -C "$work/$tree" "${outputs[@]}"
done
# The release flags map the source folder out of what the compiler writes (dpkg-buildflags's
# -ffile-prefix-map, taken in the source folder): an object of the first tree names no file by
# its path on this machine.
object=booking/CMakeFiles/booking.dir/booking_state.cpp.o
step "compiling $object in the first tree" "${plain[@]}" ninja -C "$work/first" "$object"
if grep -qF "$source/" "$work/first/$object"; then
    echo "FAILED: $object names the source folder $source:"
    strings -a "$work/first/$object" | grep -F "$source/" | sort -u | head -n 5 | sed 's/^/    /'
    echo "    the build's prefix maps: $(grep -o -- '-ffile-prefix-map=[^ ]*' "$work/first/build.ninja" | sort -u | paste -sd ' ')"
    exit 1
fi
echo "ok: $object names no file by its path in $source"
changelog_time=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
given=$(grep -ho 'QT_RCC_SOURCE_DATE_OVERRIDE=[^ ]*' "$work/first/build.ninja" | sort -u |
    paste -sd ' ')
if [[ $given != "QT_RCC_SOURCE_DATE_OVERRIDE=$changelog_time" ]]; then
    echo "FAILED: the build gives rcc ${given:-no time}; debian/changelog's newest entry is of" \
        "$changelog_time (cmake/reproducible.cmake holds the release's time)"
    exit 1
fi
echo "ok: rcc gets the time of the newest debian/changelog entry, $changelog_time"
# Qt 6.4 writes them to .rcc/ in the target's folder, Qt 6.8 to .qt/rcc/.
mapfile -t generated < <(cd "$work/first" && find . -name 'qrc_*.cpp' | sort)
echo "rcc's output: ${generated[*]}"
failures=0
((${#generated[@]} >= 4)) || { echo "FAILED: expected rcc's output for 4 resources"; failures=1; }
for file in "${generated[@]}"; do
    for tree in first second; do
        sed "s|$work/$tree/|TREE/|" "$work/$tree/$file" >"$work/$tree.cpp"
    done
    if cmp -s "$work/first.cpp" "$work/second.cpp"; then
        echo "ok: $file is the same in both trees"
    else
        echo "FAILED: $file differs between the trees:"
        { diff "$work/first.cpp" "$work/second.cpp" || true; } | head -n 12 | sed 's/^/    /'
        failures=$((failures + 1))
    fi
done
rm -rf "$work"
[[ $failures -eq 0 ]] || exit 1
