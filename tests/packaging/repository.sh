# Sourced, after steps.sh, by the tests of scripts/apt-repository: starting and stopping the
# repository's server, and packages made from the suite's own for the repositories they serve.

# start_repository LOG COMMAND...: runs the repository script in the background until it says it
# serves, or stops the test with what it said if it stops first. REPOSITORY_PID is its PID.
start_repository() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    REPOSITORY_PID=$!
    until grep -q '^Serving the repository at ' "$log"; do
        if ! kill -0 "$REPOSITORY_PID" 2>/dev/null; then
            wait "$REPOSITORY_PID" || true
            REPOSITORY_PID=
            trap - ERR
            echo "FAILED: the repository did not start; what it said:"
            sed 's/^/    /' "$log"
            exit 1
        fi
        sleep 0.2
    done
}

# stop_repository: stops the server start_repository started, by its PID.
stop_repository() {
    if [[ -n ${REPOSITORY_PID:-} ]]; then
        kill -TERM "$REPOSITORY_PID" 2>/dev/null || true
        wait "$REPOSITORY_PID" 2>/dev/null || true
        REPOSITORY_PID=
    fi
}

# free_port: a TCP port no process holds on any address. Ports from 20000 to 32767 lie below the
# kernel's range for ports it hands out by itself, so no client takes it meanwhile.
free_port() {
    python3 -c '
import random, socket
while True:
    port = random.randrange(20000, 32768)
    with socket.socket() as s:
        try:
            s.bind(("0.0.0.0", port))
        except OSError:
            continue
        print(port)
        break'
}

# repack DEB OUT_DIR VERSION URL [FILE]: the package DEB as another version, its catalogue's
# screenshot moved to the address URL names (the repository's), and with FILE added as
# /usr/share/tamrix-air-planted when given: for repositories at other addresses and for an
# attacker's package. Leaves OUT_DIR/tamrix-air_VERSION_ARCH.deb alone in OUT_DIR.
repack() {
    local deb=$1 out=$2 version=$3 url=$4 planted=${5:-} tree metainfo old
    tree=$(mktemp -d)
    dpkg-deb -R "$deb" "$tree/root"
    metainfo=usr/share/metainfo/com.tamrixair.Reservations.metainfo.xml
    old=$(sed -n 's:.*<image[^>]*>\(.*\)/screenshots/screenshot.png</image>.*:\1:p' \
        "$tree/root/$metainfo")
    sed -i "s|$old/screenshots/|$url/screenshots/|" "$tree/root/$metainfo"
    sed -i "s/^Version: .*/Version: $version/" "$tree/root/DEBIAN/control"
    if [[ -n $planted ]]; then
        cp "$planted" "$tree/root/usr/share/tamrix-air-planted"
    fi
    (cd "$tree/root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$tree/root/DEBIAN/md5sums"
    rm -rf "$out"
    mkdir -p "$out"
    dpkg-deb --root-owner-group -Zgzip -z1 -b "$tree/root" \
        "$out/tamrix-air_${version}_$(dpkg-deb -f "$deb" Architecture).deb" >/dev/null
    rm -rf "$tree"
}
