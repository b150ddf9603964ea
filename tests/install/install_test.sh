#!/usr/bin/env bash
# Installs the program as a desktop would get it, from the build tree and from its .deb:
#   install_test.sh BUILD_DIR SOURCE_DIR PACKAGE_DIR
# The installed files validate; the .deb, which dpkg-buildpackage built in PACKAGE_DIR as the
# README builds it, passes lintian with nothing but its overrides, names its dependencies as
# Debian does, and installed into a scratch root its desktop entry's Exec opens the window.
source "$(dirname "$0")/../packaging/steps.sh"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
package=$3
scratch=$(mktemp -d)
program=
cleanup() {
    if [[ -n $program ]]; then
        kill -TERM "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
id=com.tamrixair.Reservations
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# Prints the text and fails unless it is empty; for tools whose every line is a complaint.
nothing_in() {
    [[ -z $1 ]] || { printf '%s\n' "$1" | sed 's/^/    /'; return 1; }
}

# The program links only the system's libraries: an installed binary with a search path of its
# own (Qt's set-up gives one, $ORIGIN:$ORIGIN/../lib) would look for them beside itself first.
no_search_path() {
    local found
    found=$(readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)) *Library \(runpath\|rpath\): /\1 /p')
    [[ -z $found ]] || { echo "    $1 has $found"; return 1; }
}

step "installing the build tree" cmake --install "$build" --prefix "$scratch/prefix/usr"
check "the installed program has no RUNPATH or RPATH" "no_search_path $scratch/prefix/usr/bin/tamrix-air"
share=$scratch/prefix/usr/share
metainfo=$share/metainfo/$id.metainfo.xml
check "the desktop entry validates" "desktop-file-validate $share/applications/$id.desktop"
# Pedantic validation, with one hint accepted: the id has capitals, and an id once published
# stays, or software centres lose track of the installed program. AppStream 1.0 (Debian 13) also
# hints that <developer_name> has given way to <developer>; it still reads it as the developer's
# name, and AppStream 0.16 (Debian 12) knows no <developer>, so the metainfo keeps the tag both
# read and those two hints are accepted from AppStream 1.0 on.
validation=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) || true
printf '%s\n' "$validation" | sed 's/^/    /'
accepted=': cid-contains-uppercase-letter '
appstream_major=$(appstreamcli --version | sed -n 's/^AppStream [a-z ]*version: \([0-9]*\)\..*/\1/p')
(( ${appstream_major:-0} >= 1 )) && accepted+='|: developer-name-tag-deprecated$|: developer-info-missing$'
check "the metainfo validates, pedantic, with nothing but the accepted hints" \
    "nothing_in \"\$(grep -E '^[EWIP]: ' <<<\"\$validation\" | grep -Ev '$accepted')\""
check "the metainfo validation ended well" "grep -q 'Validation was successful' <<<\"\$validation\""
check "the metainfo names its package" "grep -q '<pkgname>tamrix-air</pkgname>' $metainfo"
check "every paragraph of the metainfo is on one line" \
    "nothing_in \"\$(grep -E '^ *<p>' $metainfo | grep -v '</p>\$' || true)\""
check "the metainfo's release has notes" "grep -q '<release .*>' $metainfo && grep -A2 '<release ' $metainfo | grep -q '<description>'"
for type in homepage bugtracker help vcs-browser; do
    check "the metainfo links its $type" "grep -q '<url type=\"$type\">https://' $metainfo"
done
check "the metainfo shows a screenshot" "grep -q '<screenshot type=\"default\">' $metainfo"
width=$(file -b "$source/packaging/screenshot.png" | sed -n 's/^PNG image data, \([0-9]*\) x .*/\1/p')
check "the catalogue's screenshot is at least 624 px wide (it is ${width:-no PNG})" "(( ${width:-0} >= 624 ))"
summary=$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' "$metainfo")
comment=$(sed -n 's/^Comment=//p' "$share/applications/$id.desktop")
check "the desktop entry's Comment is the metainfo's summary ('$comment' vs '$summary')" \
    "[[ -n '$summary' && '$comment' == '$summary' ]]"
for size in 16 24 32 48 64 128 256; do
    check "a ${size}px icon is installed" "[[ \$(file -b $share/icons/hicolor/${size}x${size}/apps/$id.png) == *'PNG image data, $size x $size'* ]]"
done
check "a scalable icon is installed" "grep -q '<svg' $share/icons/hicolor/scalable/apps/$id.svg"
check "the manual page is installed as written" \
    "grep -q '^\.TH TAMRIX-AIR 1 ' $share/man/man1/tamrix-air.1"
# Software centres find the program by its keywords once it is installed under /usr/share; a
# private mount namespace puts the scratch copy there for appstreamcli alone.
namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --user --map-root-user --mount --propagation private)
found=$("${namespace[@]}" sh -c 'mount --bind "$1/metainfo" /usr/share/metainfo &&
    mount --bind "$1/applications" /usr/share/applications &&
    appstreamcli search airline --cachepath "$2" --no-cache' sh "$share" "$scratch/cache" 2>&1) || true
check "appstreamcli search airline finds the installed program" "grep -q '^Identifier: $id ' <<<'$found'"

# The package that dpkg-buildpackage built, not its debug symbols.
deb=$(ls "$package"/tamrix-air_*.deb)
lintian_output=$(lintian --pedantic -I -E --show-overrides "$deb" 2>/dev/null) || true
printf '%s\n' "${lintian_output:-(nothing)}" | sed 's/^/    lintian: /'
check "lintian --pedantic reports no tag that is not overridden" \
    "nothing_in \"\$(grep -v '^[ON]: ' <<<\"\$lintian_output\" || true)\""

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    check "the package depends on $package" "[[ '$depends' == *$package* ]]"
done
# The Wayland plug-in and the fonts are recommended, as Debian does: without them the program
# still runs, on X11 and with the fonts it carries. DejaVu Sans Condensed Bold is in the extra
# DejaVu package, not the core one.
for package in qt6-wayland fonts-dejavu-extra fonts-liberation2; do
    check "the package recommends $package and does not depend on it" \
        "[[ ', $recommends,' == *', $package,'* && '$depends' != *$package* ]]"
    check "apt knows $package" "apt-cache show --no-all-versions $package >/dev/null 2>&1"
done
check "the package's summary is the metainfo's" "[[ \$(dpkg-deb -f $deb Description | head -1) == '$summary' ]]"
homepage=$(sed -n 's:.*<url type="homepage">\(.*\)</url>.*:\1:p' "$metainfo")
check "the package's home page is the metainfo's ('$homepage')" "[[ \$(dpkg-deb -f $deb Homepage) == '$homepage' ]]"
vcs_browser=$(sed -n 's:.*<url type="vcs-browser">\(.*\)</url>.*:\1:p' "$metainfo")
check "debian/control's Vcs-Browser is the metainfo's source browser ('$vcs_browser')" \
    "[[ \$(sed -n 's/^Vcs-Browser: //p' $source/debian/control) == '$vcs_browser' ]]"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tamrix-air ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/doc/tamrix-air/copyright \
    ./usr/share/doc/tamrix-air/changelog.gz ./usr/share/man/man1/tamrix-air.1.gz; do
    check "the package holds $path" "grep -qx '$path' <<<'$listing'"
done
check "the package holds nothing outside /usr" "! grep -v '^\./usr' <<<'$listing' | grep -qv '^\./$'"

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
step "installing the package into a scratch root" dpkg --instdir="$root" \
    --admindir="$root/var/lib/dpkg" --force-depends --force-not-root --force-script-chrootless \
    --no-triggers -i "$deb"
check "dpkg installed the package into the scratch root" "[[ -x $root/usr/bin/tamrix-air ]]"
check "dpkg knows the package" "dpkg --admindir=$root/var/lib/dpkg -s tamrix-air >/dev/null 2>&1"
check "the packaged program has no RUNPATH or RPATH" "no_search_path $root/usr/bin/tamrix-air"
doc=$root/usr/share/doc/tamrix-air
check "the changelog's newest entry is the package's version $version" \
    "[[ \$(zcat $doc/changelog.gz | dpkg-parsechangelog -l - -S Version) == '$version' ]]"
check "the metainfo's newest release is the package's version $version" \
    "grep -m1 '<release ' $root/usr/share/metainfo/$id.metainfo.xml | grep -q 'version=\"$version\"'"
for font in "$source"/assets/fonts/*.ttf; do
    check "the copyright file covers the carried font ${font##*/}" \
        "grep -qx 'Files: assets/fonts/${font##*/}' $doc/copyright"
done
check "the copyright file states the program's licence" \
    "grep -A2 -x 'Files: \*' $doc/copyright | grep -qx 'License: LicenseRef-proprietary'"

# The desktop entry's Exec, with its field codes dropped, run as a menu would run it: the window
# is up once the toolkit has flushed all of it to the (offscreen) screen.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop")
read -ra words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
    [[ $word == %[fFuUdDnNickvm] ]] || command+=("$word")
done
export PATH=$root/usr/bin:$PATH
check "Exec ($exec_line) runs the installed program" "[[ \$(command -v '${command[0]}') == $root/usr/bin/tamrix-air ]]"
runtime=$scratch/runtime
mkdir -m 700 "$runtime"
log=$scratch/program.log
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime QT_LOGGING_RULES=qt.widgets.painting=true \
    "${command[@]}" </dev/null 2>"$log" &
program=$!
flushed='Flushing QRegion\(0,0 [0-9]+x[0-9]+\) of frmMain\('
for _ in $(seq 200); do
    grep -qE "$flushed" "$log" && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
check "the installed program, started by its Exec, shows its whole window" "grep -qE '$flushed' $log"
check "the installed program keeps running" "kill -0 $program 2>/dev/null"
grep -qE "$flushed" "$log" || tail -5 "$log"

echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
