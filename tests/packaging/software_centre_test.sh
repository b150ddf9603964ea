#!/usr/bin/env bash
# What GNOME Software finds of the program on a desk:  software_centre_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
# Serves the package of PACKAGE_DIR from the repository of scripts/apt-repository and, in a fresh
# copy of a minimal system of this release with GNOME Software and PackageKit installed (but not
# the program), adds the repository as a desk does and runs apt update. GNOME Software then finds
# the program in the repository's catalogue data for every phrase of the table below that a
# desk's administrator types, and not for the phrase that should not find it, and names its
# source "Tamrix Air". The catalogue also says what the package says.
#
# GNOME Software searches as its search page does: gnome-software-cmd hands the typed text to the
# plugin loader as one search term, as the search page does, and asks for what the search page
# asks of each result. GNOME Software 43 (Debian 12; gs_appstream_search in lib/gs-appstream.c)
# matches that term whole: the typed text, stemmed as if it were one word, must stand at the start
# of a word of one field, the name, the summary, one keyword, the id or the package name, and the
# description is never searched; so "seat reservations" finds only a keyword that holds the
# phrase. GNOME Software 48 (Debian 13) splits the text at its spaces and finds a program in which
# each word, stemmed, starts a word of one of those fields. The shell's search provider is not
# asked: GNOME Shell hands it the words already split, so on 43 it finds what the window does not.
#
# The system with GNOME Software is made once from the minimal system's tarball and kept beside it
# in /var/cache/tamrix-air/ (<release>-software-centre.tar.gz; delete it to have it made again).
# The repository is served on the port the package names its screenshot at, which the repository
# test serves it on too: this test serves it in a network namespace of its own, where no other
# process holds that port, and that namespace reaches nothing else.
source "$(dirname "$0")/steps.sh"
id=com.tamrixair.Reservations

# Each phrase, with whether GNOME Software is to find the program for it.
phrases=(
    "found:seat reservations"
    "found:seat reservation"
    "found:book seats"
    "found:airline seat"
    "found:airline"
    "found:seat"
    "found:reservation"
    "found:booking"
    "found:ticket"
    # A phrase of a neighbouring trade, which shares a word with the program's keywords.
    "not found:hotel reservations"
)

if [[ ${1:-} != --in-private-network ]]; then
    source=$(cd "$1" && pwd)
    package=$(cd "$2" && pwd)
    work=$3
    skip_unless_the_repository_serves_this_release "$source"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" rm -rf --one-file-system "$work"
    mkdir -p "$work"
    work=$(cd "$work" && pwd)

    # The minimal system with GNOME Software, made once from the minimal system's tarball: with
    # the archive's lists, so that GNOME Software sees this release's catalogue beside the
    # repository's, as on a desk. Xvfb is there because gnome-software-cmd needs a display, which
    # it does not draw on. Another run of the suite may be making it too: a lock on the cache
    # lets one make it while the others wait for it.
    base_tarball
    centre_tarball=${BASE_TARBALL%-minbase.tar.gz}-software-centre.tar.gz
    if [[ ! -e $centre_tarball ]]; then
        exec {lock}>"${centre_tarball%.tar.gz}.lock"
        step "waiting for the lock on ${centre_tarball%.tar.gz}.lock" flock --timeout 900 "$lock"
        if [[ ! -e $centre_tarball ]]; then
            making=$work/making
            mkdir -p "$making"
            step "unpacking a minimal system" "${sudo[@]}" tar -C "$making" -xzf "$BASE_TARBALL"
            "${sudo[@]}" cp /etc/resolv.conf "$making/etc/resolv.conf"
            # apt fetches the release's catalogue once the appstream package, which GNOME
            # Software depends on, is there to ask for it.
            for command in "apt-get update" \
                "apt-get install -y --no-install-recommends gnome-software xvfb xauth" \
                "apt-get update" "apt-get clean"; do
                # shellcheck disable=SC2086 # the command's words
                step "$command in it" "${sudo[@]}" unshare --mount --propagation private -- sh -c '
                    root=$1; shift
                    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
                    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
                        HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' \
                    sh "$making" $command
            done
            "${sudo[@]}" rm "$making/etc/resolv.conf"
            step "making $centre_tarball" "${sudo[@]}" tar -C "$making" -czf \
                "${centre_tarball%.tar.gz}.part.tar.gz" .
            "${sudo[@]}" mv "${centre_tarball%.tar.gz}.part.tar.gz" "$centre_tarball"
            "${sudo[@]}" rm -rf --one-file-system "$making"
        fi
        exec {lock}>&-
    fi
    exec "${sudo[@]}" unshare --net -- "$0" --in-private-network "$source" "$package" "$work" \
        "$centre_tarball"
fi

# From here on in the network namespace of its own, as root.
source=$2
package=$3
work=$4
centre_tarball=$5
server=
cleanup() {
    if [[ -n $server ]]; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
step "bringing up the loopback interface" ip link set lo up

port=$(cat "$package/repository-port")
url=http://127.0.0.1:$port
# The repository's signing key is made in the test's own folder.
XDG_DATA_HOME=$work/data "$source/scripts/apt-repository" --port "$port" --package "$package" \
    "$work/served" >"$work/repository.log" 2>&1 &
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
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

root=$work/root
mkdir -p "$root"
step "unpacking the minimal system with GNOME Software" tar -C "$root" -xzf "$centre_tarball"
# Runs a command in that system, in a private mount namespace and a PID namespace of its own, so
# that whatever it starts (the system bus and the services the bus starts) ends with it.
in_root() {
    unshare --mount --propagation private --pid --fork --kill-child -- sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
        mount -t tmpfs tmpfs "$root/tmp" && mount -t tmpfs tmpfs "$root/run" &&
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' sh "$root" "$@"
}
# The desk trusts the repository as the repository's script tells a site: it fetches the
# apt-source package of its release, installs it with dpkg and updates apt's lists. Only the
# repository answers in this namespace, so apt updates the lists of the source that package
# adds alone, and keeps the release's, which the system was made with.
apt_source=tamrix-air-apt-source_$suite.deb
step "the desk fetches $url/apt-source/$apt_source" \
    in_root /usr/lib/apt/apt-helper download-file "$url/apt-source/$apt_source" "/root/$apt_source"
step "the desk installs $apt_source with dpkg -i" in_root dpkg -i "/root/$apt_source"
step "apt-get update with the repository added" in_root apt-get update \
    -o Dir::Etc::SourceList=/dev/null -o APT::Get::List-Cleanup=false
check "the package is not installed there, so what GNOME Software finds is the catalogue's" \
    "! in_root dpkg-query -W -f='\${Status}' tamrix-air 2>/dev/null | grep -q installed"

# GNOME Software asks PackageKit, on the system bus, whether the catalogue's package is there to
# install, and shows no program it cannot install. The session bus and the display are
# gnome-software-cmd's alone; settings live in memory.
cat >"$root/root/search" <<'SEARCH'
mkdir -p /run/dbus
dbus-daemon --system --nofork &
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done
export GSETTINGS_BACKEND=memory
xvfb-run --auto-servernum dbus-run-session -- sh -c '
    for phrase; do
        for attempt in 1 2; do
            said=$(timeout 60 /usr/libexec/gnome-software-cmd --show-results \
                --refine-flags=icon,version,history,setup-action,review-ratings,description,license,permissions,rating,origin \
                search "$phrase" 2>&1)
            status=$?
            # The command itself falling over (a signal, not its answer: Debian 13 once
            # crashed in one search of twelve) is asked once more, as a user searches again.
            { [ "$status" -gt 128 ] && [ "$attempt" = 1 ]; } || break
            echo "== the search fell over with status $status and is asked again: $phrase"
        done
        echo "== search: $phrase"
        printf "%s\n" "$said"
        echo "== status: $status"
    done' sh "$@"
SEARCH
search_phrases=()
for row in "${phrases[@]}"; do search_phrases+=("${row#*:}"); done
step "gnome-software-cmd search, once per phrase" in_root sh /root/search "${search_phrases[@]}"
results=$STEP_OUTPUT
# The ids it found for a phrase, one a line.
found_for() {
    awk -v phrase="== search: $1" '
        $0 == phrase { inside = 1; next }
        /^== search: / { inside = 0 }
        inside && $1 == "id:" { print $2 }' <<<"$results"
}
status_for() {
    awk -v phrase="== search: $1" '
        $0 == phrase { inside = 1; next }
        inside && /^== status: / { print $3; exit }' <<<"$results"
}
# What GNOME Software names as the program's source, wherever it found the program: the origin
# of the catalogue that holds it.
origin=$(awk -v id="$id" '
    /^GsApp:/ { ours = 0 }
    $1 == "id:" { ours = $2 == id }
    ours && $1 == "origin:" { sub(/^origin: */, ""); print; exit }' <<<"$results")
said="'$origin'"
[[ -n $origin ]] || said="nothing: it found the program for no phrase"
check "GNOME Software names the program's source Tamrix Air (it says $said)" \
    "[[ '$origin' == 'Tamrix Air' ]]"
for row in "${phrases[@]}"; do
    expected=${row%%:*}
    phrase=${row#*:}
    found=$(found_for "$phrase")
    shown=$(paste -sd ' ' <<<"$found")
    check "gnome-software-cmd search '$phrase' ended well (exit status $(status_for "$phrase"))" \
        "[[ '$(status_for "$phrase")' == 0 ]]"
    if [[ $expected == found ]]; then
        check "GNOME Software finds $id for '$phrase' (it found: ${shown:-nothing})" \
            "grep -qx '$id' <<<'$found'"
    else
        check "GNOME Software does not find $id for '$phrase' (it found: ${shown:-nothing})" \
            "! grep -qx '$id' <<<'$found'"
    fi
done

# The package and the catalogue use the same words: the paragraphs of the package's description
# are those of the catalogue's, and the desktop entry's keywords, which GNOME Shell searches once
# the program is installed, are the catalogue's.
catalogue=$(cd "$root" && ls var/lib/apt/lists/127.0.0.1:"${port}"_dists_"${suite}"_main_dep11_Components-*.yml.gz)
step "appstreamcli convert $catalogue (the catalogue apt fetched)" \
    in_root appstreamcli convert "/$catalogue" /root/catalogue.xml
deb=$(ls "$package"/tamrix-air_*.deb)
dpkg-deb --fsys-tarfile "$deb" | tar -C "$work" -xf - "./usr/share/applications/$id.desktop"
words=$(python3 - "$root/root/catalogue.xml" "$work/usr/share/applications/$id.desktop" \
    "$(dpkg-deb -f "$deb" Description)" <<'PYTHON'
import configparser, difflib, sys, xml.etree.ElementTree as ElementTree
catalogue, desktop, control = sys.argv[1:]
component = next(c for c in ElementTree.parse(catalogue).getroot().iter("component")
                 if c.findtext("id") == "com.tamrixair.Reservations")

# Where two texts first differ, with a few words either side.
def first_difference(ours, theirs):
    ours, theirs = ours.split(), theirs.split()
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, ours, theirs).get_opcodes():
        if tag != "equal":
            return (f'"{" ".join(ours[max(i1 - 3, 0):i2 + 3])}" where the catalogue says '
                    f'"{" ".join(theirs[max(j1 - 3, 0):j2 + 3])}"')

# The package's extended description: its lines after the summary, with " ." between paragraphs.
package = [[]]
for line in control.split("\n")[1:]:
    if line.strip() == ".":
        package.append([])
    else:
        package[-1].append(line.strip())
package = [" ".join(lines) for lines in package]
paragraphs = [" ".join(p.text.split()) for p in component.findall("description/p")]
if len(package) != len(paragraphs):
    print(f"description differs: the package has {len(package)} paragraphs, the catalogue {len(paragraphs)}")
else:
    differences = [f"paragraph {n}: the package says {first_difference(ours, theirs)}"
                   for n, (ours, theirs) in enumerate(zip(package, paragraphs), 1) if ours != theirs]
    print("description", "; ".join(differences) if differences else "same")

entry = configparser.ConfigParser(interpolation=None)
entry.read(desktop)
entry_keywords = [k for k in entry["Desktop Entry"]["Keywords"].split(";") if k]
keywords = [k.text for k in component.findall("keywords/keyword")]
if keywords == entry_keywords:
    print("keywords same")
else:
    lacking = [f"the {name} lacks {', '.join(repr(k) for k in ours if k not in theirs)}"
               for name, ours, theirs in (("desktop entry", keywords, entry_keywords),
                                          ("catalogue", entry_keywords, keywords))
               if set(ours) - set(theirs)]
    print("keywords differ:", "; ".join(lacking) or "they are in another order")
PYTHON
)
check "the package's description is the catalogue's ($(sed -n 's/^description //p' <<<"$words"))" \
    "grep -qx 'description same' <<<\"\$words\""
check "the desktop entry's keywords are the catalogue's ($(sed -n 's/^keywords //p' <<<"$words"))" \
    "grep -qx 'keywords same' <<<\"\$words\""
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
