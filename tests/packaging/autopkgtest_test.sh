#!/usr/bin/env bash
# The package's autopkgtest (debian/tests) on the built package:  autopkgtest_test.sh PACKAGE_DIR
# Runs through autopkgtest's unshare backend in a fresh copy of a minimal system of this release,
# which gets the package and the tests' dependencies from the archive. The backend maps the
# testbed's users onto the caller's subordinate IDs (/etc/subuid, which scripts/install-deps
# gives root). The kernel makes no user namespace for a process inside a chroot, as the suite's
# run on another release is: there, as root, autopkgtest's chroot backend runs in a fresh copy of
# the same system instead, with /proc, /dev and /tmp mounted for it in a private namespace.
source "$(dirname "$0")/steps.sh"
package=$1
base_tarball
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
run=(autopkgtest --apt-upgrade "$(ls "$package"/tamrix-air_*.deb)" "$package/src/" --)
if timeout 10 unshare --user --map-root-user true 2>/dev/null; then
    step "autopkgtest through autopkgtest-virt-unshare" \
        "${run[@]}" unshare --release "$suite" --tarball "$BASE_TARBALL"
else
    [[ $(id -u) -eq 0 ]] || { echo "FAILED: no user namespace here, and the chroot backend needs root"; exit 1; }
    testbed=$(mktemp -d)
    trap 'rm -rf --one-file-system "$testbed"' EXIT
    step "unpacking a minimal system" tar -C "$testbed" -xzf "$BASE_TARBALL"
    cp /etc/resolv.conf "$testbed/etc/resolv.conf"
    step "autopkgtest through autopkgtest-virt-chroot (no user namespace here)" \
        unshare --mount --propagation private -- sh -c '
            testbed=$1; shift
            mount -t proc proc "$testbed/proc" && mount --rbind /dev "$testbed/dev" &&
            mount -t tmpfs -o mode=1777 tmpfs "$testbed/tmp" && exec "$@"' \
        sh "$testbed" "${run[@]}" chroot "$testbed"
fi
# The summary: a line per test, its name and its result (later autopkgtests log more after it).
summary=$(sed -n '/@@@@ summary/,$p' <<<"$STEP_OUTPUT" |
    { grep -E '^[a-z0-9][a-z0-9.+-]* +[A-Z]+' || true; } | tr -s ' ')
sed -n '/@@@@ summary/,$p' <<<"$STEP_OUTPUT"
expected="book-one-seat PASS"
[[ $summary == "$expected" ]] || { echo "FAILED: autopkgtest's summary is '$summary', expected '$expected'"; exit 1; }
echo "ok: autopkgtest: $summary"
