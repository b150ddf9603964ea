#!/usr/bin/env bash
# piuparts on the package:  piuparts_test.sh PACKAGE_DIR
# In a fresh copy of a minimal system of this release it installs the package with its
# dependencies from the archive, removes and purges it, and finds nothing left behind.
source "$(dirname "$0")/steps.sh"
package=$1
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
base_tarball
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Its own sources list is the tarball's, which names this release's archive; eatmydata is not in
# a minimal system.
step "piuparts" "${sudo[@]}" piuparts --basetgz "$BASE_TARBALL" --distribution "$suite" \
    --keep-sources-list --no-eatmydata --tmpdir "$scratch" "$(ls "$package"/tamrix-air_*.deb)"
grep -E 'INFO: (PASS|FAIL)|ERROR' <<<"$STEP_OUTPUT" | tail -n 5
grep -q 'INFO: PASS: All tests.' <<<"$STEP_OUTPUT" || { echo "FAILED: piuparts did not pass"; exit 1; }
