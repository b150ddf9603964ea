#!/usr/bin/env bash
# The package's autopkgtest (debian/tests) on the built package:  autopkgtest_test.sh PACKAGE_DIR
# Runs through autopkgtest's unshare backend in a fresh copy of a minimal system of this release,
# which gets the package and the tests' dependencies from the archive. The backend maps the
# testbed's users onto the caller's subordinate IDs (/etc/subuid, which scripts/install-deps
# gives root).
source "$(dirname "$0")/steps.sh"
package=$1
base_tarball
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
step "autopkgtest" autopkgtest --apt-upgrade "$(ls "$package"/tamrix-air_*.deb)" "$package/src/" \
    -- unshare --release "$suite" --tarball "$BASE_TARBALL"
sed -n '/@@@@ summary/,$p' <<<"$STEP_OUTPUT"
summary=$(sed -n '/@@@@ summary/,$p' <<<"$STEP_OUTPUT" | tail -n +2)
expected="book-one-seat        PASS"
[[ $summary == "$expected" ]] || { echo "FAILED: autopkgtest's summary is '$summary', expected '$expected'"; exit 1; }
echo "ok: autopkgtest: $summary"
