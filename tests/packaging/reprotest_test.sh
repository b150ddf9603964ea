#!/usr/bin/env bash
# reprotest on the package:  reprotest_test.sh SOURCE_DIR WORK_DIR
# Builds the package twice from a copy of the source tree, the second time with another build
# path, time (faketime, a year on), umask, locale, time zone, environment, home, kernel version,
# address space randomisation, number of CPUs and PATH, and compares the .debs byte for byte;
# where they differ it shows diffoscope's account.
source "$(dirname "$0")/steps.sh"
source=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work/src"
tar -C "$source" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
variations=-all
for variation in environment build_path time umask locales timezone home kernel aslr num_cpus \
    exec_path; do
    variations+=,+$variation
done
# -J: as many jobs as the build may use CPUs, which the CPU variation changes between half of
# them (the first build) and more.
step "reprotest" reprotest --variations="$variations" --min-cpus=$((($(nproc) + 1) / 2)) \
    --append-build-command=-J --store-dir="$work/out" "$work/src" '../*.*deb' -- null
sed -n '/^=*$/,$p' <<<"$STEP_OUTPUT" | tail -n 7
grep -qx 'Reproduction successful' <<<"$STEP_OUTPUT" ||
    { echo "FAILED: reprotest did not say 'Reproduction successful'"; exit 1; }
rm -rf "$work"
