#!/usr/bin/env bash
# How scripts/apt-repository takes its options, where it listens and what it publishes again:
#   apt_repository_server_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
# First a table of bad command lines, each of which must give the usage message and exit status
# 2 at once, making nothing. Then the script serves, under a name (desks-repo.test) that a
# private /etc/hosts of its own gives the address 127.0.0.2, two packages made from PACKAGE_DIR's
# as Debian 12's and 13's builds (+deb12u1, +deb13u1), signed with a key of the caller's keyring
# (--key). It must answer at 127.0.0.2 and at no other address of the port, ss must show its
# socket bound to 127.0.0.2 alone, and both suites must stand in the one tree, each with its own
# package, apt-source package and catalogue, signed with that key. Run again on the same folder
# with an update of Debian 12's package alone and without --key, it publishes the update, keeps
# Debian 13's package and the same key, and makes the same apt-source packages byte for byte;
# run with another key, it refuses; run at another port, it makes the apt-source packages'
# next revision, which names the new address.
source "$(dirname "$0")/steps.sh"
source "$(dirname "$0")/repository.sh"
source=$(cd "$1" && pwd)
package=$(cd "$2" && pwd)
work=$3
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" rm -rf --one-file-system "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
script=$source/scripts/apt-repository
# The site's keyring, which --key takes its key from; the script must not make a key of its own
# (it would go under XDG_DATA_HOME).
export GNUPGHOME=$work/gnupg XDG_DATA_HOME=$work/data
cleanup() {
    stop_repository
    local home
    for home in "$GNUPGHOME" "$work/another"; do
        [[ ! -d $home ]] || gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true
    done
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
same() {
    [[ $1 == "$2" ]] && return 0
    printf '    it is: %s\n    expected: %s\n' "$1" "$2"
    return 1
}
matches() {
    grep -qE -- "$2" <<<"$1" && return 0
    echo "    expected a line matching /$2/ in:"
    printf '%s\n' "$1" | sed 's/^/    | /'
    return 1
}

# Bad command lines: a name, and the arguments. DIR stands for a folder that must stay unmade,
# and PACKAGE for a folder without a package, which a script that took the line would stop at
# before building or serving anything. `timeout` turns a script that waits for what is not
# coming into a failure of its row.
parse_dir=$work/unmade
mkdir -p "$work/no-package"
rows=(
    "--port abc|--port abc --package PACKAGE DIR"
    "--port 70000|--port 70000 --package PACKAGE DIR"
    "--port 0|--port 0 --package PACKAGE DIR"
    "--port with no value|--package PACKAGE DIR --port"
    "--host with no value|--package PACKAGE DIR --host"
    "--host followed by another option|--host --port 8642 --package PACKAGE DIR"
    "--host 0.0.0.0, every address|--host 0.0.0.0 --package PACKAGE DIR"
    "--key that is no fingerprint|--key 1234ABCD --package PACKAGE DIR"
    "--package that is no directory|--package $work/nothing DIR"
    "an unknown option|--bind 127.0.0.1 --package PACKAGE DIR"
    "no DIR|--package PACKAGE"
    "two DIRs|--package PACKAGE DIR $parse_dir-2"
    "--re-sign with another option|--re-sign --port 8642 DIR"
)
for row in "${rows[@]}"; do
    name=${row%%|*}
    read -r -a arguments <<<"${row#*|}"
    arguments=("${arguments[@]/#DIR/$parse_dir}")
    arguments=("${arguments[@]/#PACKAGE/$work/no-package}")
    status=0
    said=$(XDG_DATA_HOME=$work/parse-data timeout 60 "$script" "${arguments[@]}" 2>&1 </dev/null) ||
        status=$?
    if ((status == 124)); then said="(it was still running after 60 seconds)"; fi
    check "$name: usage, exit status 2 (${said%%$'\n'*})" same "$status" 2
    check "$name: the usage message" matches "$said" '^usage: scripts/apt-repository \[--host NAME\]'
    check "$name: made nothing" same "$(compgen -G "$parse_dir*" || true)" ""
    rm -rf "$parse_dir" "$parse_dir-2"
done

# The repository at a name of its own.
name=desks-repo.test
address=127.0.0.2
port=$(free_port)
url=http://$name:$port
printf '127.0.0.1 localhost\n%s %s\n' "$address" "$name" >"$work/hosts"
# serve LOG ARGUMENTS...: the script, with the name known to it alone, serving until it says so.
serve() {
    local log=$1
    shift
    start_repository "$log" "${sudo[@]}" unshare --mount --propagation private -- sh -c '
        hosts=$1 gnupg=$2 data=$3
        shift 3
        mount --bind "$hosts" /etc/hosts && exec env GNUPGHOME="$gnupg" XDG_DATA_HOME="$data" "$@"
    ' sh "$work/hosts" "$GNUPGHOME" "$XDG_DATA_HOME" "$script" "$@"
}
# answer URL: what asking for URL gives, its status or the error.
answer() {
    python3 -c '
import sys, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=10) as reply:
        print(reply.status)
except Exception as error:
    print(getattr(error, "reason", error))' "$1"
}
mkdir -m 0700 "$GNUPGHOME"
step "making the site's key" gpg --batch --pinentry-mode loopback --passphrase '' \
    --quick-generate-key "Tamrix Air site key" ed25519 sign never
key=$(gpg --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
gpg --batch --export "$key" >"$work/key.pgp"
deb=$(ls "$package"/tamrix-air_*.deb)
for build in 12u1 13u1 12u2; do
    step "a package as Debian ${build%u*}'s build ${build#*u}, for $url" \
        repack "$deb" "$work/package-$build" "1.0.0+deb$build" "$url"
done

served=$work/served
args=(--host "$name" --port "$port" --key "$key" --package "$work/package-12u1"
    --package "$work/package-13u1" "$served")
echo "== scripts/apt-repository ${args[*]}"
serve "$work/first.log" "${args[@]}"
sed 's/^/    /' "$work/first.log"
check "it answers at $address, port $port" \
    same "$(answer "http://$address:$port/dists/bookworm/InRelease")" 200
check "nothing answers at 127.0.0.1, port $port" \
    same "$(answer "http://127.0.0.1:$port/dists/bookworm/InRelease")" "[Errno 111] Connection refused"
sockets=$(ss -Hltn "sport = :$port" | awk '{ print $4 }' | sort | paste -sd ' ')
check "ss shows it listening on $address:$port alone" same "$sockets" "$address:$port"

repo=$served/repo
# listed SUITE: the packages and versions the suite's Packages file lists.
listed() {
    awk '/^Package: / { p = $2 } /^Version: / { print p, $2 }' \
        "$repo/dists/$1/main/binary-$(dpkg --print-architecture)/Packages" | sort | paste -sd ' '
}
# signer SUITE: the key the suite's InRelease is signed with, as gpgv finds it with the site's key.
signer() {
    gpgv --keyring "$work/key.pgp" --status-fd 1 "$repo/dists/$1/InRelease" 2>/dev/null |
        awk '$2 == "VALIDSIG" { print $NF }'
}
# apt_source SUITE FILE: a file of the suite's apt-source package, as a desk downloads it.
apt_source() {
    dpkg-deb --fsys-tarfile "$repo/apt-source/tamrix-air-apt-source_$1.deb" | tar -xOf - "$2"
}
check "bookworm lists Debian 12's build and its apt-source package" \
    same "$(listed bookworm)" "tamrix-air 1.0.0+deb12u1 tamrix-air-apt-source 1+deb12"
check "trixie lists Debian 13's build and its apt-source package" \
    same "$(listed trixie)" "tamrix-air 1.0.0+deb13u1 tamrix-air-apt-source 1+deb13"
for suite in bookworm trixie; do
    check "$suite's InRelease is signed with the key --key named" same "$(signer $suite)" "$key"
    check "$suite's catalogue lists the program" \
        matches "$(cat "$repo/dists/$suite/main/dep11/Components-amd64.yml")" \
        '^ID: com\.tamrixair\.Reservations$'
    check "$suite's icons and screenshots are PNG, which every desk's software centre shows" \
        same "$(find -L "$repo/media/$suite" -type f -exec file -b --mime-type {} + |
            sort -u | paste -sd ' ')" "image/png"
    sources=$(apt_source $suite ./etc/apt/sources.list.d/tamrix-air.sources)
    check "$suite's apt-source package names the repository at $url/" \
        matches "$sources" "^URIs: $url/\$"
    check "$suite's apt-source package names $suite" matches "$sources" "^Suites: $suite\$"
    check "$suite's apt-source package holds the key --key named" \
        same "$(apt_source $suite ./usr/share/keyrings/tamrix-air-archive-keyring.pgp |
            gpg --show-keys --with-colons 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')" \
        "$key"
done
check "a desk moved from Debian 12 to 13 upgrades to trixie's apt-source package" \
    dpkg --compare-versions 1+deb12 lt 1+deb13
check "the script made no key of its own" same "$(ls -A "$XDG_DATA_HOME" 2>/dev/null || true)" ""
stop_repository
cp -a "$repo/apt-source" "$work/first-apt-source"

# Again on the same folder, with Debian 12's update alone and no --key.
args=(--host "$name" --port "$port" --package "$work/package-12u2" "$served")
echo "== scripts/apt-repository ${args[*]}"
serve "$work/second.log" "${args[@]}"
check "bookworm lists Debian 12's update" \
    same "$(listed bookworm)" "tamrix-air 1.0.0+deb12u2 tamrix-air-apt-source 1+deb12"
check "trixie keeps Debian 13's build" \
    same "$(listed trixie)" "tamrix-air 1.0.0+deb13u1 tamrix-air-apt-source 1+deb13"
for suite in bookworm trixie; do
    check "$suite is signed with the same key" same "$(signer $suite)" "$key"
    check "$suite's apt-source package is the same, byte for byte" \
        cmp "$work/first-apt-source/tamrix-air-apt-source_$suite.deb" \
        "$repo/apt-source/tamrix-air-apt-source_$suite.deb"
done
stop_repository

# With another key: refused, and the repository stays as it is.
mkdir -m 0700 "$work/another"
step "making another key" gpg --homedir "$work/another" --batch --pinentry-mode loopback \
    --passphrase '' --quick-generate-key "Another key" ed25519 sign never
another=$(gpg --homedir "$work/another" --with-colons --list-secret-keys 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10; exit }')
cp "$repo/dists/bookworm/InRelease" "$work/InRelease.before"
status=0
said=$(GNUPGHOME=$work/another timeout 60 "$script" --host "$name" --port "$port" \
    --key "$another" --package "$work/package-12u2" "$served" 2>&1) || status=$?
check "another key is refused (${said%%$'\n'*})" same "$status" 1
check "the refusal names the key the desks trust" matches "$said" "signed with the key $key"
check "the repository stays as it was" cmp "$work/InRelease.before" "$repo/dists/bookworm/InRelease"

# At another port: the apt-source packages' next revision, with the new address.
moved_port=$(free_port)
moved_url=http://$name:$moved_port
for build in 12u2 13u1; do
    step "the package of Debian ${build%u*}'s build ${build#*u} for $moved_url" \
        repack "$deb" "$work/moved-$build" "1.0.0+deb$build" "$moved_url"
done
args=(--host "$name" --port "$moved_port" --package "$work/moved-12u2" --package "$work/moved-13u1"
    "$served")
echo "== scripts/apt-repository ${args[*]}"
serve "$work/third.log" "${args[@]}"
check "it answers at the new port" \
    same "$(answer "http://$address:$moved_port/dists/trixie/InRelease")" 200
check "bookworm's apt-source package is revision 2" \
    same "$(listed bookworm)" "tamrix-air 1.0.0+deb12u2 tamrix-air-apt-source 2+deb12"
check "trixie's apt-source package is revision 2" \
    same "$(listed trixie)" "tamrix-air 1.0.0+deb13u1 tamrix-air-apt-source 2+deb13"
check "revision 2 names the new address" \
    matches "$(apt_source trixie ./etc/apt/sources.list.d/tamrix-air.sources)" \
    "^URIs: $moved_url/\$"
check "a desk upgrades to revision 2" dpkg --compare-versions 1+deb12 lt 2+deb12
stop_repository

echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
