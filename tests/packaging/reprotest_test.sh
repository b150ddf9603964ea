#!/usr/bin/env bash
# reprotest on the package:  reprotest_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
# The package in PACKAGE_DIR, built by the packaging.build test in this machine's own
# environment, is reprotest's first build. reprotest builds it a second time from a copy of the
# source tree, with another build path, time (faketime, a year on), umask, locale, time zone,
# environment, home, kernel version, address space randomisation, number of CPUs and PATH, and
# with DEB_BUILD_OPTIONS=nocheck, and compares the .debs byte for byte; where they differ it shows
# diffoscope's account.
source "$(dirname "$0")/steps.sh"
source=$(cd "$1" && pwd)
package=$(cd "$2" && pwd)
work=$3
rm -rf "$work"
mkdir -p "$work/src" "$work/first/source-root"
tar -C "$source" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
# The layout of a build's artifacts reprotest keeps: the files its pattern names, beside the
# folder the source was built in.
cp "$package"/*.deb "$work/first/"
# The second build gets what the first was built with, and nocheck: the tests are then neither
# built nor run, which must not change a byte of the package (and halves this test's time).
mapfile -t environment <"$package/build-environment"
((${#environment[@]} == 0)) || export "${environment[@]}"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck"
variations=-all
for variation in environment build_path time umask locales timezone home kernel aslr num_cpus \
    exec_path; do
    variations+=,+$variation
done
# The first build ran as many jobs as there are CPUs; the second runs one more, on a random set
# of at least two of them (the CPU variation), so the order the build steps finish in differs
# even on a machine of two.
step "reprotest" reprotest --variations="$variations" --min-cpus=1 \
    --append-build-command=-j$(($(nproc) + 1)) --control-build="$work/first" --store-dir="$work/out" \
    "$work/src" '../*.*deb' -- null
sed -n '/^=*$/,$p' <<<"$STEP_OUTPUT" | tail -n 7
grep -qx 'Reproduction successful' <<<"$STEP_OUTPUT" ||
    { echo "FAILED: reprotest did not say 'Reproduction successful'"; exit 1; }
grep -q -- 'dh_auto_configure -- -DTAMRIX_TESTS=OFF ' <<<"$STEP_OUTPUT" ||
    { echo "FAILED: the second build, under nocheck, did not configure without the tests"; exit 1; }
echo "ok: the second build, under nocheck, was configured without the tests"
rm -rf "$work"
