# Sourced, after steps.sh, by the tests that serve the signed repository of scripts/apt-repository
# to desks: fresh minimal systems of a Debian release that trust it the way the repository's
# script tells a site, with its apt-source package, and install and upgrade from it. The caller
# sets WORK, a directory of its own that it removes at its end (stop_repository and remove_desks
# undo what these functions start and unpack), and SOURCE, the checkout.

SUDO=()
[[ $(id -u) -eq 0 ]] || SUDO=(sudo)
SERVER=

# serve_repository LOG ARGUMENTS...: runs scripts/apt-repository with the arguments in the
# background until it says it serves; stops the test with its output if it stops first.
serve_repository() {
    local log=$1
    shift
    echo "== scripts/apt-repository $*"
    "$SOURCE/scripts/apt-repository" "$@" >"$log" 2>&1 &
    SERVER=$!
    until grep -q '^Serving the repository at ' "$log"; do
        if ! kill -0 "$SERVER" 2>/dev/null; then
            wait "$SERVER" 2>/dev/null || true
            SERVER=
            trap - ERR
            echo "FAILED at step 'scripts/apt-repository $*': it stopped; its output:"
            sed 's/^/    /' "$log"
            exit 1
        fi
        sleep 0.2
    done
}

# Stops the repository's server, the script serve_repository started, by its process id.
stop_repository() {
    if [[ -n $SERVER ]]; then
        kill -TERM "$SERVER" 2>/dev/null || true
        wait "$SERVER" 2>/dev/null || true
        SERVER=
    fi
}

# new_desk NAME SUITE: a fresh copy of the minimal system of SUITE at WORK/desks/NAME.
new_desk() {
    base_tarball "$2"
    mkdir -p "$WORK/desks/$1"
    step "unpacking a minimal $2 system for the desk $1" \
        "${SUDO[@]}" tar -C "$WORK/desks/$1" -xzf "$BASE_TARBALL"
    "${SUDO[@]}" cp /etc/resolv.conf "$WORK/desks/$1/etc/resolv.conf"
}

# in_desk NAME COMMAND...: runs a command as root on the desk, with what it needs mounted in a
# private namespace that goes with it.
in_desk() {
    local root=$WORK/desks/$1
    shift
    "${SUDO[@]}" unshare --mount --propagation private -- sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
        mount -t tmpfs tmpfs "$root/tmp" &&
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' sh "$root" "$@"
}

# trust_repository NAME URL SUITE: what the repository's script tells a desk to do: fetch the
# apt-source package of its release from the repository, install it with dpkg and update apt's
# lists. apt's own download helper fetches it, as a minimal system has no wget.
trust_repository() {
    local deb=tamrix-air-apt-source_$3.deb
    step "the desk $1 fetches $2/apt-source/$deb" \
        in_desk "$1" /usr/lib/apt/apt-helper download-file "$2/apt-source/$deb" "/root/$deb"
    step "the desk $1 installs $deb with dpkg -i" in_desk "$1" dpkg -i "/root/$deb"
    step "apt-get update on the desk $1" in_desk "$1" apt-get update
}

# installed_version NAME PACKAGE: the version of PACKAGE installed on the desk, or nothing.
installed_version() {
    in_desk "$1" dpkg-query -W -f='${db:Status-Status} ${Version}' "$2" 2>/dev/null |
        sed -n 's/^installed //p'
}

remove_desks() {
    [[ -d $WORK/desks ]] && "${SUDO[@]}" rm -rf --one-file-system "$WORK/desks"
    return 0
}
