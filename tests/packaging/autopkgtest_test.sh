#!/usr/bin/env bash
# The package's autopkgtest (debian/tests) on the built package:  autopkgtest_test.sh PACKAGE_DIR
# Runs through autopkgtest's unshare backend in a fresh copy of a minimal system of this release,
# which gets the package and the tests' dependencies from the archive. The backend maps the
# testbed's users onto the caller's subordinate IDs (/etc/subuid, which scripts/install-deps
# gives root). The kernel makes no user namespace for a process inside a chroot, as the suite's
# run on another release is: there, as root, autopkgtest's chroot backend runs in a fresh copy of
# the same system instead, with /proc, /dev and /tmp mounted for it in a private namespace.
#
# The testbed has a /tmp of its own but shares the machine's abstract socket names, where X
# servers listen too: a display the machine's lock files would show as taken looks free there.
# So that a test that picks its display as if by those files fails every time, not once in a
# while, X servers of this test's own hold the lowest free display and xvfb-run's first choice
# (99) while autopkgtest runs, and refuse clients without their cookie, as a desktop's server
# does; the display the test took must be neither. (Other servers of the machine's come and go
# meanwhile, and are only listed.)
source "$(dirname "$0")/steps.sh"
package=$1
held=() testbed=
cookie=$(mktemp)
cleanup() {
    for server in "${held[@]}"; do kill "$server" 2>/dev/null || true; done
    rm -f "$cookie"
    [[ -z $testbed ]] || rm -rf --one-file-system "$testbed"
}
trap cleanup EXIT
xauth -q -f "$cookie" add :0 . "$(mcookie)"
number=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -auth "$cookie" 3>"$number" >/dev/null 2>&1 &
held+=($!)
lowest=
for _ in $(seq 100); do
    lowest=$(cat "$number")
    [[ -z $lowest ]] || break
    sleep 0.1
done
rm -f "$number"
[[ -n $lowest ]] || { echo "FAILED: Xvfb -displayfd named no display"; exit 1; }
if [[ ! -e /tmp/.X99-lock ]]; then
    Xvfb :99 -nolisten tcp -auth "$cookie" >/dev/null 2>&1 &
    held+=($!)
fi
# The displays whose abstract sockets a server holds: X servers of this machine's.
taken_displays() { sed -n 's|.* @/tmp/\.X11-unix/X\([0-9]*\)$|\1|p' /proc/net/unix | sort -un; }
for _ in $(seq 50); do
    taken_displays | grep -qx 99 && taken_displays | grep -qx "$lowest" && break
    sleep 0.1
done
taken=$(taken_displays | paste -sd ' ')
echo "displays held on this machine: $taken (this test's: $lowest and 99)"
base_tarball
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
run=(autopkgtest --apt-upgrade "$(ls "$package"/tamrix-air_*.deb)" "$package/src/" --)
if timeout 10 unshare --user --map-root-user true 2>/dev/null; then
    step "autopkgtest through autopkgtest-virt-unshare" \
        "${run[@]}" unshare --release "$suite" --tarball "$BASE_TARBALL"
else
    [[ $(id -u) -eq 0 ]] || { echo "FAILED: no user namespace here, and the chroot backend needs root"; exit 1; }
    testbed=$(mktemp -d)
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
picked=$(sed -n 's/^X display :\([0-9]*\), picked by Xvfb -displayfd$/\1/p' <<<"$STEP_OUTPUT" | head -n 1)
[[ -n $picked && $picked != "$lowest" && $picked != 99 ]] ||
    { echo "FAILED: the test's display was :${picked:-(not said)}; this test's X servers held :$lowest and :99"; exit 1; }
echo "ok: the test's display :$picked is neither of those this test's X servers held (:$lowest, :99)"
