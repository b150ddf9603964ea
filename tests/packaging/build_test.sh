#!/usr/bin/env bash
# The Debian package that the other packaging tests check:  build_test.sh SOURCE_DIR PACKAGE_DIR
# Built with scripts/build-package, as the README builds it, with the catalogue's screenshot at a
# loopback address on a port no server listens on, which the repository test serves it from; the
# port is left in PACKAGE_DIR/repository-port. Ports from 20000 to 32767 lie below the kernel's
# range for ports it hands out by itself, so no client takes it meanwhile. scripts/build-package
# leaves what the build's environment was given in PACKAGE_DIR/build-environment, for a second
# build to take. dh_auto_test must have run the tests labelled self_contained, all of them, and
# no other: the others need a session or a tool that a clean build has not got.
source "$(dirname "$0")/steps.sh"
source=$(cd "$1" && pwd)
package=$2
port=$(python3 -c '
import random, socket
while True:
    port = random.randrange(20000, 32768)
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break')
environment=(TAMRIX_SCREENSHOT_URL="http://127.0.0.1:$port/screenshots/screenshot.png")
step "scripts/build-package (the screenshot at port $port)" "$source/scripts/build-package" \
    "$package" "${environment[@]}"
printf '%s\n' "$STEP_OUTPUT"
echo "$port" >"$package/repository-port"

log=$package/build.log
sed -n '/^[0-9]*% tests passed/p' "$log"
tree=$(ls -d "$package"/src/obj-*/)
step "listing the build tree's tests labelled self_contained" \
    ctest --test-dir "$tree" -N -L self_contained
labelled=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$STEP_OUTPUT" | sort)
ran=$(sed -n 's|^ *[0-9]*/[0-9]* Test *#[0-9]*: \([^ ]*\) .*|\1|p' "$log" | sort)
if [[ -z $labelled || $ran != "$labelled" ]]; then
    echo "FAILED: dh_auto_test ran $(grep -c . <<<"$ran") tests, not the" \
        "$(grep -c . <<<"$labelled") labelled self_contained"
    comm -13 <(echo "$labelled") <(echo "$ran") | sed 's/^/    ran, not labelled: /' | head -n 20
    comm -23 <(echo "$labelled") <(echo "$ran") | sed 's/^/    labelled, not run: /' | head -n 20
    exit 1
fi
echo "ok: dh_auto_test ran the $(wc -l <<<"$ran") tests labelled self_contained, and no other"
