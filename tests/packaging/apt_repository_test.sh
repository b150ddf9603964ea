#!/usr/bin/env bash
# The apt repository of scripts/apt-repository, used from a clean system:
#   apt_repository_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
# Serves the package of PACKAGE_DIR, which names its screenshot at a local port, from a
# repository on that port; in a fresh copy of a minimal system of this release
# (which lacks the package) installs appstream, adds the repository and runs apt update, after
# which `appstreamcli search airline` finds the program from the catalogue data, and the
# screenshot's address in the catalogue answers with the screenshot.
source "$(dirname "$0")/steps.sh"
source=$(cd "$1" && pwd)
package=$(cd "$2" && pwd)
work=$3
id=com.tamrixair.Reservations
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
server=
cleanup() {
    if [[ -n $server ]]; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

port=$(cat "$package/repository-port")
url=http://127.0.0.1:$port
"$source/scripts/apt-repository" --port "$port" --package "$package" "$work/served" \
    >"$work/repository.log" 2>&1 &
server=$!
echo "== scripts/apt-repository --port $port --package $package"
until grep -q '^Serving the repository at ' "$work/repository.log"; do
    if ! kill -0 "$server" 2>/dev/null; then
        server=
        echo "FAILED at step 'scripts/apt-repository': it stopped; its output:"
        sed 's/^/    /' "$work/repository.log"
        exit 1
    fi
    sleep 0.2
done
sed 's/^/    /' "$work/repository.log" | grep -v '^    /' || true
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

base_tarball
root=$work/root
mkdir -p "$root"
step "unpacking a minimal system" "${sudo[@]}" tar -C "$root" -xzf "$BASE_TARBALL"
"${sudo[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
# Runs a command in the minimal system, with what it needs mounted in a private namespace.
in_root() {
    "${sudo[@]}" unshare --mount --propagation private -- sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
        mount -t tmpfs tmpfs "$root/tmp" &&
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' sh "$root" "$@"
}
step "apt-get update in the minimal system" in_root apt-get update
step "installing appstream there" in_root apt-get install -y --no-install-recommends appstream
printf 'deb [trusted=yes] %s/ %s main\n' "$url" "$suite" >"$work/tamrix-air.list"
"${sudo[@]}" cp "$work/tamrix-air.list" "$root/etc/apt/sources.list.d/tamrix-air.list"
step "apt-get update with the repository added" in_root apt-get update
lists=$(in_root ls /var/lib/apt/lists)
catalogue=127.0.0.1:${port}_dists_${suite}_main_dep11_Components-$(dpkg --print-architecture).yml
check "apt fetched the repository's catalogue data ($catalogue)" "grep -q '^$catalogue' <<<'$lists'"
step "appstreamcli search airline" in_root appstreamcli search airline
found=$STEP_OUTPUT
printf '%s\n' "$found" | sed 's/^/    /'
check "appstreamcli search airline finds $id" "grep -q '^Identifier: $id ' <<<\"\$found\""
check "the package is not installed there, so the find is the catalogue's" \
    "! in_root dpkg-query -W -f='\${Status}' tamrix-air 2>/dev/null | grep -q installed"
step "appstreamcli dump $id" in_root appstreamcli dump "$id"
screenshot=$(sed -n 's:.*<image type="source"[^>]*>\(.*\)</image>.*:\1:p' <<<"$STEP_OUTPUT" | head -1)
check "the catalogue's screenshot is served by the repository ($screenshot)" \
    "[[ '$screenshot' == '$url/media/'* ]]"
answer=$(python3 -c '
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=10) as reply:
    data = reply.read()
    print(reply.status, reply.headers.get("Content-Type"), data[:8] == b"\x89PNG\r\n\x1a\n",
          int.from_bytes(data[16:20], "big"))' "$screenshot" 2>&1) || true
check "the screenshot's address answers with a PNG at least 624 px wide ($answer)" \
    "[[ '$answer' =~ ^200\ image/png\ True\ ([0-9]+)$ ]] && (( \${BASH_REMATCH[1]} >= 624 ))"
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
