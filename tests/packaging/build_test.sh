#!/usr/bin/env bash
# The Debian package that the other packaging tests check:  build_test.sh SOURCE_DIR PACKAGE_DIR
# Built with scripts/build-package, as the README builds it, with the catalogue's screenshot at a
# loopback address on a port no server listens on, which the repository test serves it from; the
# port is left in PACKAGE_DIR/repository-port. Ports from 20000 to 32767 lie below the kernel's
# range for ports it hands out by itself, so no client takes it meanwhile. What the build's
# environment was given is left in PACKAGE_DIR/build-environment, for a second build to take.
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
printf '%s\n' "${environment[@]}" >"$package/build-environment"
