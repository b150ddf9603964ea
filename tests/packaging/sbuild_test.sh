#!/usr/bin/env bash
# The package for one Debian release, built the way Debian's build daemons build it:
#   sbuild_test.sh [--update N] SOURCE_DIR 12|13 PACKAGE_DIR PORT_FILE
# scripts/build-release-package builds it with sbuild in a clean chroot of that release; the
# test checks sbuild's own verdict, the version it gave the rebuild (+deb12u1, or the update's
# +deb12uN), that the build ran as an unprivileged user, that sbuild's default resolver installed
# the build dependencies (with Debian 12's build profile there), that dh_auto_test ran the tests
# that need no display, and that the screenshot's address, which sbuild would filter out of the
# build's environment, reached the package. An update (--update N) is built with
# DEB_BUILD_OPTIONS=nocheck, as the first build ran the tests on the same source: the test
# checks that the build then ran none.
#
# The packages name their screenshot at one address, for the repository that serves them side by
# side: a loopback port no server listens on, from 20000 to 32767 (below the kernel's range for
# ports it hands out by itself). The first build picks it and keeps it in PORT_FILE for the
# others; a port kept from an earlier run is taken again while it is free. It is also left in
# PACKAGE_DIR/repository-port, as build_test.sh leaves its own.
#
# sbuild's unshare mode needs a user namespace, which the kernel refuses inside a chroot, as when
# scripts/test-release runs the suite on Debian 13: there the test is skipped, since the suite's
# run on the host builds both releases, each in a clean chroot of its own release.
source "$(dirname "$0")/steps.sh"
update=1
if [[ ${1:-} == --update ]]; then
    update=$2
    shift 2
fi
source=$(cd "$1" && pwd)
release=$2
package=$3
port_file=$4
case $release in
    12) suite=bookworm ;;
    13) suite=trixie ;;
    *) echo "no Debian release '$release': 12 or 13"; exit 2 ;;
esac
if ! unshare --user true 2>/dev/null; then
    # The tests that take the package from here find none, and are skipped too.
    rm -rf "$package"
    echo "SKIPPED: no user namespace here (a chroot?), which sbuild's unshare mode needs; the" \
        "suite's run on the host builds the packages of Debian 12 and 13"
    exit 77
fi
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

mkdir -p "$(dirname "$port_file")"
exec {lock}>"$port_file.lock"
flock "$lock"
port=$(python3 -c '
import random, socket, sys
def free(port):
    with socket.socket() as s:
        # As the repository server binds it: a port that the last test served from and that
        # still holds closed connections waiting out their time is free for it.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
        return True
try:
    kept = open(sys.argv[1]).read().strip()
except FileNotFoundError:
    kept = ""
if kept.isdigit() and free(int(kept)):
    print(kept)
else:
    while not free(port := random.randrange(20000, 32768)):
        pass
    print(port)' "$port_file")
echo "$port" >"$port_file"
exec {lock}>&-

screenshot=http://127.0.0.1:$port/screenshots/screenshot.png
environment=(TAMRIX_SCREENSHOT_URL="$screenshot")
((update == 1)) || environment+=(DEB_BUILD_OPTIONS=nocheck)
step "scripts/build-release-package --update $update $release ${environment[*]}" \
    "$source/scripts/build-release-package" --update "$update" "$release" "$package" \
    "${environment[@]}"
printf '%s\n' "$STEP_OUTPUT"
echo "$port" >"$package/repository-port"
log=$package/build.log

# sbuild's closing summary, from its last rule of + and - on.
summary=$(sed -n '/^| Summary  *|$/,$p' "$log")
printf '%s\n' "$summary" | sed -n '/^Build Architecture/,$p' | sed 's/^/    /'
field() { sed -n "s/^$1: //p" <<<"$summary"; }
expected=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)+deb${release}u$update
deb=$(ls "$package"/tamrix-air_*.deb)
check "sbuild's verdict is successful (Status: $(field Status))" "[[ '$(field Status)' == successful ]]"
check "sbuild built for $suite (Distribution: $(field Distribution))" \
    "[[ '$(field Distribution)' == $suite ]]"
check "sbuild's version is $expected (Version: $(field Version))" \
    "[[ '$(field Version)' == '$expected' ]]"
check "the package's version is $expected ($(dpkg-deb -f "$deb" Version))" \
    "[[ '$(dpkg-deb -f "$deb" Version)' == '$expected' ]]"
check "the package comes from source version ${expected%+*} ($(dpkg-deb -f "$deb" Source))" \
    "[[ '$(dpkg-deb -f "$deb" Source)' == 'tamrix-air (${expected%+*})' ]]"
# sbuild lists the build's environment before it starts dpkg-buildpackage.
user=$(sed -n '/^User Environment$/,/^dpkg-buildpackage$/s/^USER=//p' "$log")
check "the build ran as sbuild's unprivileged build user (USER=$user)" "[[ '$user' == sbuild ]]"
check "sbuild's default resolver, apt, installed the build dependencies" \
    "grep -qx 'Install main build dependencies (apt-based resolver)' '$log'"
if [[ $release == 12 ]]; then
    check "the build took Debian 12's build profile (Build Profiles: $(field 'Build Profiles'))" \
        "[[ ' $(field 'Build Profiles') ' == *' pkg.tamrix-air.bookworm '* ]]"
fi
# ctest ends with its count of the tests it ran; dh echoes each step it runs (an override as the
# debian/rules target). Under nocheck no step may run them.
count='[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+'
if ((update == 1)); then
    tests=$(sed -n '/^   \(dh_auto_test\|debian\/rules override_dh_auto_test\)/,/^   dh_/p' "$log")
    ran=$(grep -Eo "$count" <<<"$tests" | tail -1 || true)
    check "dh_auto_test ran the build's tests, and they passed (${ran:-ctest counted none})" \
        "[[ '$ran' =~ ^100%\ tests\ passed,\ 0\ tests\ failed\ out\ of\ [1-9] ]]"
else
    ran=$(grep -Eo "$count" "$log" | paste -sd';' || true)
    check "under nocheck the build ran no tests (${ran:-ctest counted none})" "[[ -z '$ran' ]]"
fi
named=$(dpkg-deb --fsys-tarfile "$deb" |
    tar -xOf - ./usr/share/metainfo/com.tamrixair.Reservations.metainfo.xml |
    sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p')
check "the catalogue names the screenshot at $screenshot ($named)" "[[ '$named' == '$screenshot' ]]"
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
