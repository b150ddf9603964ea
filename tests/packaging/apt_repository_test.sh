#!/usr/bin/env bash
# The signed apt repository of scripts/apt-repository, used from a clean desk and attacked:
#   apt_repository_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
# Serves the package of PACKAGE_DIR, which names its screenshot at a local port, from a
# repository on that port, signed with the key the script makes on first use (its home under
# WORK_DIR). In a fresh copy of a minimal system of this release, the desk, which lacks the
# package, it installs appstream and the repository's apt-source package with dpkg -i, as the
# README tells a desk to; then apt-get update takes the repository, `appstreamcli search
# airline` finds the program from the catalogue data, the catalogue's screenshot answers, and
# apt-get install tamrix-air installs the signed package.
#
# Then each row of the attack table changes a fresh copy of the served repository as someone
# between the repository and the desk could, resets the desk's apt to knowing nothing of the
# repository (its lists and downloaded packages removed, the package uninstalled, what it
# depends on left installed, so that apt gets as far as fetching it), and checks that apt
# refuses in its own words and that nothing is installed. The first row, the repository as
# published, is the control: it installs, so each refusal is the attack's. Last, the site's
# secret key is looked for in every file the script wrote into its folder, in the packages it
# serves and in what it said: none holds it.
source "$(dirname "$0")/steps.sh"
source "$(dirname "$0")/repository.sh"
source=$(cd "$1" && pwd)
package=$(cd "$2" && pwd)
work=$3
skip_unless_the_repository_serves_this_release "$source"
id=com.tamrixair.Reservations
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" rm -rf --one-file-system "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The script keeps the key it makes under XDG_DATA_HOME; the test's stays in the test's folder.
export XDG_DATA_HOME=$work/data
key_home=$XDG_DATA_HOME/tamrix-air/repository-key
other_home=$work/other-key
# gpg-agent's socket lies in the GnuPG home where there is no /run/user/UID, and a deep build
# tree's home is too long a path for one: the test's own gpg reaches the key through a short
# link, as the script's does.
links=$(mktemp -d /tmp/tamrix-air-gpg.XXXXXX)
ln -s "$key_home" "$links/key"
cleanup() {
    stop_repository
    local home
    for home in "$links/key" "$other_home"; do
        [[ ! -d $home ]] || gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true
    done
    rm -rf "$links"
    "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
# check WHAT COMMAND...: one row; the command says what it found when it fails.
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# matches TEXT PATTERN: TEXT has a line that matches the extended regular expression PATTERN.
matches() {
    grep -qE -- "$2" <<<"$1" && return 0
    echo "    expected a line matching /$2/ in:"
    printf '%s\n' "$1" | sed 's/^/    | /'
    return 1
}
# lacks TEXT PATTERN: no line of TEXT matches PATTERN.
lacks() {
    grep -qE -- "$2" <<<"$1" || return 0
    echo "    expected no line matching /$2/, and found:"
    grep -E -- "$2" <<<"$1" | sed 's/^/    | /'
    return 1
}
# same WHAT_IT_IS EXPECTED: the two are equal.
same() {
    [[ $1 == "$2" ]] && return 0
    printf '    it is: %s\n    expected: %s\n' "$1" "$2"
    return 1
}

port=$(cat "$package/repository-port")
url=http://127.0.0.1:$port
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
arch=$(dpkg --print-architecture)
deb=$(ls "$package"/tamrix-air_*.deb)
version=$(dpkg-deb -f "$deb" Version)
served=$work/served
repo=$served/repo
echo "== scripts/apt-repository --port $port --package $package $served"
start_repository "$work/repository.log" \
    "$source/scripts/apt-repository" --port "$port" --package "$package" "$served"
sed 's/^/    /' "$work/repository.log" | grep -v '^    /' || true
key=$(sed -n 's/^key //p' "$served/apt-source.state" 2>/dev/null || true)
apt_source=$repo/apt-source/tamrix-air-apt-source_$suite.deb
check "the script recorded the key that signs the repository" matches "$key" '^[0-9A-F]{40}$'
check "a desk finds its apt-source package at ${apt_source#"$served/"}" test -f "$apt_source"
if ((failures > 0)); then
    echo "FAILED: the rest needs both"
    exit 1
fi

# What the repository says of itself.
release=$(cat "$repo/dists/$suite/Release")
check "Release names the airline as its origin" matches "$release" '^Origin: Tamrix Air$'
check "Release names the airline as its label" matches "$release" '^Label: Tamrix Air$'
validity=$(python3 -c '
import email.utils, re, sys
fields = dict(re.findall(r"^(Date|Valid-Until): (.*)$", sys.stdin.read(), re.M))
date, until = (email.utils.parsedate_to_datetime(fields[k]) for k in ("Date", "Valid-Until"))
print(until - date)' <<<"$release" 2>&1) || true
check "Release is valid for 7 days from its Date" same "$validity" "7 days, 0:00:00"
catalogue_origin=$(sed -n 's/^Origin: //p' "$repo/dists/$suite/main/dep11/Components-$arch.yml")
check "the catalogue's origin names the airline" same "$catalogue_origin" "Tamrix Air"
check "the site's key home is readable by its owner alone" \
    same "$(stat -c %a "$key_home")" 700
contents=$(dpkg-deb -c "$apt_source" | awk '{ print $6 }')
check "the apt-source package installs the key under /usr/share/keyrings" \
    matches "$contents" '^\./usr/share/keyrings/tamrix-air-archive-keyring\.pgp$'
sources=$(dpkg-deb --fsys-tarfile "$apt_source" |
    tar -xOf - ./etc/apt/sources.list.d/tamrix-air.sources)
for field in "Types: deb" "URIs: $url/" "Suites: $suite" "Components: main" \
    "Signed-By: /usr/share/keyrings/tamrix-air-archive-keyring.pgp"; do
    check "its tamrix-air.sources says '$field'" matches "$sources" "^$field\$"
done
check "its tamrix-air.sources trusts no repository blindly" \
    lacks "$sources" "[Tt]rusted"
fingerprint=$(dpkg-deb --fsys-tarfile "$apt_source" |
    tar -xOf - ./usr/share/keyrings/tamrix-air-archive-keyring.pgp |
    gpg --show-keys --with-colons 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
check "the key it installs is the one that signed the repository" same "$fingerprint" "$key"
lintian_output=$(lintian --pedantic -I -E --show-overrides "$apt_source" 2>/dev/null) || true
check "lintian --pedantic finds nothing in the apt-source package" \
    same "${lintian_output:-(nothing)}" "(nothing)"

# The desk.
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
installed() { in_root dpkg-query -W -f='${Status} ${Version}' tamrix-air 2>/dev/null || true; }
step "apt-get update in the minimal system" in_root apt-get update
# dpkg need not wait for each file to reach the disk in a system thrown away afterwards.
install=(apt-get install -y --no-install-recommends -o Dpkg::Options::=--force-unsafe-io)
step "installing appstream there" in_root "${install[@]}" appstream
python3 -c 'import shutil, sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=60) as reply, open(sys.argv[2], "wb") as out:
    shutil.copyfileobj(reply, out)' "$url/apt-source/tamrix-air-apt-source_$suite.deb" \
    "$work/apt-source.deb"
"${sudo[@]}" cp "$work/apt-source.deb" "$root/root/tamrix-air-apt-source.deb"
step "dpkg -i the apt-source package from $url/apt-source/" \
    in_root dpkg -i /root/tamrix-air-apt-source.deb
step "apt-get update with the repository added" in_root apt-get update
updated=$STEP_OUTPUT
check "apt-get update took the repository without a warning" \
    lacks "$updated" "^(W|E): "
lists=$(in_root ls /var/lib/apt/lists)
catalogue=127.0.0.1:${port}_dists_${suite}_main_dep11_Components-$arch.yml
check "apt fetched the repository's catalogue data ($catalogue)" matches "$lists" "^$catalogue"
step "apt-cache policy" in_root apt-cache policy
check "apt reads the airline's name as the repository's origin and label" \
    matches "$STEP_OUTPUT" "release .*o=Tamrix Air,.*l=Tamrix Air,"
step "appstreamcli search airline" in_root appstreamcli search airline
found=$STEP_OUTPUT
printf '%s\n' "$found" | sed 's/^/    /'
check "appstreamcli search airline finds $id" matches "$found" "^Identifier: $id "
check "the package is not installed there, so the find is the catalogue's" \
    same "$(installed)" ""
step "appstreamcli dump $id" in_root appstreamcli dump "$id"
screenshot=$(sed -n 's:.*<image type="source"[^>]*>\(.*\)</image>.*:\1:p' <<<"$STEP_OUTPUT" | head -1)
check "the catalogue's screenshot is served by the repository ($screenshot)" \
    matches "$screenshot" "^$url/media/"
answer=$(python3 -c '
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=10) as reply:
    data = reply.read()
    print(reply.status, reply.headers.get("Content-Type"), data[:8] == b"\x89PNG\r\n\x1a\n",
          int.from_bytes(data[16:20], "big"))' "$screenshot" 2>&1) || true
check "the screenshot's address answers with a PNG at least 624 px wide ($answer)" \
    eval '[[ $answer =~ ^200\ image/png\ True\ ([0-9]+)$ ]] && ((BASH_REMATCH[1] >= 624))'

# The attacks. Each starts from the repository as the script published it; the desk's apt
# reads the repository alone (the archive's lists stay as they are).
cp -a "$repo" "$work/pristine"
mkdir -m 0700 "$other_home"
step "making another key" gpg --homedir "$other_home" --batch --pinentry-mode loopback \
    --passphrase '' --quick-generate-key "Someone else" ed25519 sign never
other_key=$(gpg --homedir "$other_home" --with-colons --list-keys 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10; exit }')
planted=$work/planted
echo "an attacker's file" >"$planted"
step "an attacker's package: $version with a file of its own" \
    repack "$deb" "$work/evil-same" "$version" "$url" "$planted"
step "an attacker's package: a newer version with a file of its own" \
    repack "$deb" "$work/evil-newer" "$version+1" "$url" "$planted"

# sign_with HOME: signs the repository's Release, as it now is, with the key in that GnuPG home.
sign_with() {
    local dists=$repo/dists/$suite
    rm -f "$dists/InRelease" "$dists/Release.gpg"
    gpg --homedir "$1" --batch --quiet --digest-algo SHA512 --clearsign \
        --output "$dists/InRelease" "$dists/Release"
    gpg --homedir "$1" --batch --quiet --digest-algo SHA512 --armor --detach-sign \
        --output "$dists/Release.gpg" "$dists/Release"
}
# rehash FILE...: rewrites the Release's hashes and sizes of the indexes to what they now are,
# in InRelease too, whose signature then no longer fits; Release.gpg stays as it was.
rehash() {
    python3 - "$repo/dists/$suite" "$@" <<'EOF'
import hashlib, os, re, sys
dists = sys.argv[1]
names = {"MD5Sum": "md5", "SHA1": "sha1", "SHA256": "sha256", "SHA512": "sha512"}
for release in sys.argv[2:]:
    path = os.path.join(dists, release)
    text, hash_name, out = open(path).read(), None, []
    for line in text.splitlines(keepends=True):
        field = re.match(r"^(\S+):", line)
        if field:
            hash_name = names.get(field.group(1))
        entry = re.match(r"^ (\S+) +(\d+) (\S+)$", line)
        if hash_name and entry and os.path.exists(os.path.join(dists, entry.group(3))):
            data = open(os.path.join(dists, entry.group(3)), "rb").read()
            line = " %s %16d %s\n" % (hashlib.new(hash_name, data).hexdigest(), len(data),
                                      entry.group(3))
        out.append(line)
    open(path, "w").write("".join(out))
EOF
}
# The attacks, one a row.
attack_none() { :; }
attack_packages() {
    local index=$repo/dists/$suite/main/binary-$arch
    cp "$work/evil-newer"/*.deb "$repo/pool/main/t/tamrix-air/"
    (cd "$repo" && apt-ftparchive packages "pool/main/t/tamrix-air/$(ls "$work/evil-newer")") \
        >"$index/Packages"
    rm "$index/Packages.gz" "$index/Packages.xz"
    gzip -9n -k "$index/Packages"
    xz -k "$index/Packages"
}
# The tamrix-air entry's hashes in the Packages file made the attacker's package's, which keeps
# the file's size, and the file served alone, uncompressed, as apt fetches it when the
# compressed ones are missing.
attack_packages_size_kept() {
    local index=$repo/dists/$suite/main/binary-$arch
    python3 - "$index/Packages" "$work/evil-same/${deb##*/}" <<'EOF'
import hashlib, re, sys
path, evil = sys.argv[1:]
data = open(evil, "rb").read()
stanzas = open(path).read().split("\n\n")
for number, stanza in enumerate(stanzas):
    if stanza.startswith("Package: tamrix-air\n"):
        for field, name in (("MD5sum", "md5"), ("SHA1", "sha1"), ("SHA256", "sha256"),
                            ("SHA512", "sha512")):
            stanza = re.sub(rf"^{field}: .*$", f"{field}: {hashlib.new(name, data).hexdigest()}",
                            stanza, flags=re.M)
        stanzas[number] = stanza
open(path, "w").write("\n\n".join(stanzas))
EOF
    rm "$index/Packages.gz" "$index/Packages.xz"
}
attack_release_hashes() {
    attack_packages
    rehash Release InRelease
}
attack_deb() { cp "$work/evil-same"/*.deb "$repo/pool/main/t/tamrix-air/${deb##*/}"; }
# One byte of the package's compressed contents changed.
attack_deb_size_kept() {
    local served_deb=$repo/pool/main/t/tamrix-air/${deb##*/}
    python3 -c 'import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[-100] ^= 0xFF
open(path, "wb").write(data)' "$served_deb"
}
attack_unsigned() { rm "$repo/dists/$suite/InRelease" "$repo/dists/$suite/Release.gpg"; }
attack_other_key() { sign_with "$other_home"; }
# A Release the site signed a month ago, valid for its week, served again.
attack_expired() {
    local release=$repo/dists/$suite/Release signed
    signed=$(($(date +%s) - 30 * 86400))
    sed -i -e "s/^Date: .*/Date: $(LC_ALL=C date -u -d "@$signed" '+%a, %d %b %Y %H:%M:%S UTC')/" \
        -e "s/^Valid-Until: .*/Valid-Until: $(LC_ALL=C date -u -d "@$((signed + 7 * 86400))" \
            '+%a, %d %b %Y %H:%M:%S UTC')/" "$release"
    sign_with "$links/key"
}
attack_expired_then_re_signed() {
    attack_expired
    "$source/scripts/apt-repository" --re-sign "$served" >"$work/re-sign.log" 2>&1 ||
        sed 's/^/    re-sign: /' "$work/re-sign.log"
}

# The table: a row's name, its attack, and what apt says, as an extended regular expression
# over what apt-get update and apt-get install said; "installs" for the rows apt must take.
# apt 2.6 (Debian 12) checks signatures with gpgv, and apt 3.0 (Debian 13) with sqv, which
# words a bad signature and an unknown key otherwise: "BADSIG" and "NO_PUBKEY", or "Message has
# been manipulated" and "Missing key".
rows=(
    "the repository as published|attack_none|installs"
    "the Packages file changed after signing, its size kept|attack_packages_size_kept|Hash Sum mismatch"
    "the Packages file changed after signing, to name an attacker's package|attack_packages|File has unexpected size"
    "the Packages file changed, and the signed Release's hashes with it|attack_release_hashes|BADSIG ${key: -16}|Message has been manipulated"
    "a .deb changed after signing, its size kept|attack_deb_size_kept|Hash Sum mismatch"
    "a .deb replaced by an attacker's package after signing|attack_deb|File has unexpected size"
    "the Release file unsigned (no InRelease, no Release.gpg)|attack_unsigned|is not signed"
    "the Release file signed by another key|attack_other_key|NO_PUBKEY ${other_key: -16}|Missing key ${other_key}"
    "the site's own Release of a month ago, expired, replayed|attack_expired|is expired"
    "that expired Release re-signed with scripts/apt-repository --re-sign|attack_expired_then_re_signed|installs"
)
update_only=(-o Dir::Etc::SourceList=/dev/null -o APT::Get::List-Cleanup=false)
for row in "${rows[@]}"; do
    IFS='|' read -r name attack expected <<<"$row"
    expected=${row#"$name|$attack|"}
    echo "== attack: $name"
    rm -rf "$repo"
    cp -a "$work/pristine" "$repo"
    "$attack"
    # A row that failed may have left a package behind, even the attacker's.
    in_root sh -c "rm -rf /var/lib/apt/lists/127.0.0.1:${port}_* /var/lib/apt/lists/partial/*
        apt-get clean; dpkg --purge tamrix-air >/dev/null 2>&1; true"
    said=$(in_root apt-get "${update_only[@]}" update 2>&1; in_root "${install[@]}" tamrix-air 2>&1) ||
        true
    got=$(installed)
    planted_there=$(in_root sh -c 'test -e /usr/share/tamrix-air-planted &&
        echo "the attacker'"'"'s file is there"' || true)
    if [[ $expected == installs ]]; then
        check "$name: apt installs tamrix-air $version" same "$got" "install ok installed $version"
        check "$name: apt said no warning or error" lacks "$said" "^(W|E): "
        in_root apt-get remove -y tamrix-air >/dev/null 2>&1
    else
        printf '%s\n' "$said" | grep -E '^(W|E|Err):|^ ' | sed 's/^/    apt: /' || true
        check "$name: apt refuses it in its own words" matches "$said" "$expected"
        check "$name: nothing is installed" same "$got$planted_there" ""
    fi
done
rm -rf "$repo"
cp -a "$work/pristine" "$repo"

# The secret key: in no file the script wrote into its folder, in no file of the packages it
# serves and in nothing it said. It is looked for as it is stored, in OpenPGP packets, in
# gpg-agent's key files (hexadecimal) and armoured (base64); and no OpenPGP data served holds a
# secret key packet.
gpg --homedir "$links/key" --batch --pinentry-mode loopback --passphrase '' \
    --export-secret-keys "$key" >"$work/secret.pgp"
gpg --homedir "$links/key" --batch --export "$key" >"$work/public.pgp"
unpacked=$work/unpacked
while IFS= read -r served_deb; do
    mkdir -p "$unpacked/${served_deb#"$served/"}"
    dpkg-deb -R "$served_deb" "$unpacked/${served_deb#"$served/"}"
done < <(find "$served" -name '*.deb')
status=0
python3 - "$work/secret.pgp" "$work/public.pgp" "$served" "$unpacked" "$work/repository.log" \
    "$work/re-sign.log" >"$work/findings" 2>&1 <<'EOF' || status=$?
import base64, gzip, lzma, os, sys

def packets(data):
    """The (tag, body) of each OpenPGP packet."""
    pos = 0
    while pos < len(data):
        head = data[pos]
        if head & 0x40:
            tag, pos = head & 0x3F, pos + 1
            first = data[pos]
            if first < 192:
                length, pos = first, pos + 1
            elif first < 224:
                length, pos = ((first - 192) << 8) + data[pos + 1] + 192, pos + 2
            elif first == 255:
                length, pos = int.from_bytes(data[pos + 1:pos + 5], "big"), pos + 5
            else:
                sys.exit("a partial length in an exported key")
        else:
            tag, kind, pos = (head >> 2) & 0x0F, head & 3, pos + 1
            size = {0: 1, 1: 2, 2: 4}[kind]
            length, pos = int.from_bytes(data[pos:pos + size], "big"), pos + size
        yield tag, data[pos:pos + length]
        pos += length

secret = [body for tag, body in packets(open(sys.argv[1], "rb").read()) if tag in (5, 7)]
public = [body for tag, body in packets(open(sys.argv[2], "rb").read()) if tag in (6, 14)]
needles = {}
for skey, pkey in zip(secret, public):
    # A secret key packet is the public key packet followed by the secret values.
    hidden = skey[len(pkey):]
    assert hidden[0] == 0, "the site's key is protected; the test reads only unprotected keys"
    pos = 1
    while pos < len(hidden) - 2:
        bits = int.from_bytes(hidden[pos:pos + 2], "big")
        value = hidden[pos + 2:pos + 2 + (bits + 7) // 8]
        pos += 2 + len(value)
        needles[value] = "as bytes"
        needles[value.hex().encode()] = "in hexadecimal"
        needles[value.hex().upper().encode()] = "in hexadecimal"
        for shift in range(3):
            needles[base64.b64encode(value[shift:])[:-4]] = "in base64"
if not needles:
    sys.exit("found no secret key material in the exported key")

def contents(path):
    data = open(path, "rb").read()
    yield data
    yield data.replace(b"\n", b"").replace(b"\r", b"")
    for opener in (gzip.decompress, lzma.decompress):
        try:
            yield opener(data)
        except Exception:
            pass

for top in sys.argv[3:]:
    paths = [top] if os.path.isfile(top) else (
        os.path.join(folder, name) for folder, _, names in os.walk(top) for name in names)
    for path in paths:
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        for data in contents(path):
            for needle, form in needles.items():
                if needle in data:
                    print(f"{path} holds the secret key {form}")
                if b"PRIVATE KEY BLOCK" in data:
                    print(f"{path} holds an armoured secret key")
EOF
findings=$(cat "$work/findings")
((status == 0)) || findings="the search failed: $findings"
check "the secret key is in no file of $served, of its packages or of what the script said" \
    same "$(sort -u <<<"$findings")" ""
# gpg lists the packets of a clear-signed file's signature only when they stand alone.
packet_findings=
while IFS= read -r openpgp; do
    if [[ $openpgp == */InRelease ]]; then
        listed=$(sed -n '/^-----BEGIN PGP SIGNATURE-----$/,$p' "$openpgp" |
            gpg --batch --list-packets 2>&1 || true)
    else
        listed=$(gpg --batch --list-packets "$openpgp" 2>&1 || true)
    fi
    grep -q 'secret' <<<"$listed" && packet_findings+="$openpgp: $(grep secret <<<"$listed" | head -1); "
    grep -qE '^:(signature|public key) packet:' <<<"$listed" ||
        packet_findings+="$openpgp: gpg reads no OpenPGP data in it; "
done < <(find "$repo/dists" "$repo/apt-source" "$unpacked" \
    \( -name InRelease -o -name Release.gpg -o -name '*.pgp' \) -type f)
check "gpg --list-packets finds no secret key packet in what is served" same "$packet_findings" ""

echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
