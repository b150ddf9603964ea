#!/usr/bin/env bash
# Installs the program as a desktop would get it, from the build tree and from its .deb:
#   install_test.sh BUILD_DIR SOURCE_DIR PACKAGE_DIR
# A source install has the usual modes under any umask; the .deb, which dpkg-buildpackage built in
# PACKAGE_DIR as the README builds it, and the source package built in the checkout pass lintian
# with nothing but their overrides; the .deb names its dependencies as Debian does, and installed
# into a scratch root its desktop entry and metainfo validate and gio launch opens the window.
source "$(dirname "$0")/../packaging/steps.sh"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
package=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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

# Installed under a umask that lets the group write, and under one that lets no one else read, the
# tree has the modes of a system's: folders 0755, files 0644 and the program 0755.
modes_wrong() {
    local wrong
    wrong=$(find "$1" -mindepth 1 \( -type d ! -perm 0755 -o -type f ! -path '*/bin/*' ! -perm 0644 \
        -o -type f -path '*/bin/*' ! -perm 0755 \) -printf '%m %y %P\n')
    [[ -z $wrong ]] || { printf '%s\n' "$wrong" | head -n 8 | sed 's/^/    /'; return 1; }
}
for umask in 002 077; do
    step "installing the build tree under umask $umask" \
        sh -c 'umask "$1" && cmake --install "$2" --prefix "$3"' sh "$umask" "$build" "$scratch/umask-$umask/usr"
    check "under umask $umask the installed folders are 0755, its files 0644 and the program 0755" \
        "modes_wrong $scratch/umask-$umask"
done
mv "$scratch/umask-002" "$scratch/prefix"
check "the installed program has no RUNPATH or RPATH" "no_search_path $scratch/prefix/usr/bin/tamrix-air"
check "the manual page is installed as written" \
    "grep -q '^\.TH TAMRIX-AIR 1 ' $scratch/prefix/usr/share/man/man1/tamrix-air.1"

# The package that dpkg-buildpackage built, not its debug symbols, installed into a scratch root:
# what a desktop lists and starts is read from there, as the package holds it.
deb=$(ls "$package"/tamrix-air_*.deb)
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
step "installing the package into a scratch root" dpkg --instdir="$root" \
    --admindir="$root/var/lib/dpkg" --force-depends --force-not-root --force-script-chrootless \
    --no-triggers -i "$deb"
check "dpkg installed the package into the scratch root" "[[ -x $root/usr/bin/tamrix-air ]]"
check "dpkg knows the package" "dpkg --admindir=$root/var/lib/dpkg -s tamrix-air >/dev/null 2>&1"
check "the packaged program has no RUNPATH or RPATH" "no_search_path $root/usr/bin/tamrix-air"

# The desktop entry and the metainfo validate as the package and as a source install give them
# (the two differ in the screenshot's address). Pedantic validation, with one hint accepted: the
# id has capitals, and an id once published stays, or software centres lose track of the
# installed program. AppStream 1.0 (Debian 13) also hints that <developer_name> has given way to
# <developer>; it still reads it as the developer's name, and AppStream 0.16 (Debian 12) knows no
# <developer>, so the metainfo keeps the tag both read and those two hints are accepted from
# AppStream 1.0 on.
accepted=': cid-contains-uppercase-letter '
appstream_major=$(appstreamcli --version | sed -n 's/^AppStream [a-z ]*version: \([0-9]*\)\..*/\1/p')
(( ${appstream_major:-0} >= 1 )) && accepted+='|: developer-name-tag-deprecated$|: developer-info-missing$'
# The suite's package names its screenshot at the loopback address its repository test serves it
# from, over plain HTTP, which AppStream notes; a release's is at the site's HTTPS address.
for tree in "package|$root/usr/share" "source install|$scratch/prefix/usr/share"; do
    name=${tree%%|*} share=${tree#*|}
    accepted_here=$accepted
    grep -q '<image type="source">http://127\.0\.0\.1:' "$share/metainfo/$id.metainfo.xml" &&
        accepted_here+='|: screenshot-media-url-not-secure$'
    check "the $name's desktop entry validates" "desktop-file-validate $share/applications/$id.desktop"
    validation=$(appstreamcli validate --pedantic --no-net --no-color "$share/metainfo/$id.metainfo.xml" 2>&1) || true
    printf '%s\n' "$validation" | sed "s/^/    $name: /"
    check "the $name's metainfo validates, pedantic, with nothing but the accepted hints" \
        "nothing_in \"\$(grep -E '^[EWIP]: ' <<<\"\$validation\" | grep -Ev '$accepted_here')\""
    check "the $name's metainfo validation ended well" "grep -q 'Validation was successful' <<<\"\$validation\""
done
share=$root/usr/share
metainfo=$share/metainfo/$id.metainfo.xml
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
# Software centres find the program by its keywords once it is installed under /usr/share; a
# private mount namespace puts the package's copy there for appstreamcli alone.
namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --user --map-root-user --mount --propagation private)
found=$("${namespace[@]}" sh -c 'mount --bind "$1/metainfo" /usr/share/metainfo &&
    mount --bind "$1/applications" /usr/share/applications &&
    appstreamcli search airline --cachepath "$2" --no-cache' sh "$share" "$scratch/cache" 2>&1) || true
check "appstreamcli search airline finds the installed program" "grep -q '^Identifier: $id ' <<<'$found'"

lintian_output=$(lintian --pedantic -I -E --show-overrides "$deb" 2>/dev/null) || true
printf '%s\n' "${lintian_output:-(nothing)}" | sed 's/^/    lintian: /'
check "lintian --pedantic reports no tag that is not overridden" \
    "nothing_in \"\$(grep -v '^[ON]: ' <<<\"\$lintian_output\" || true)\""

# The source package as dpkg-source builds it in the checkout, beside what builds leave there (the
# presets' trees, a package build's obj-*/ and debian/tamrix-air/): it holds the files git does
# not ignore, no more and no fewer, and passes lintian as the .deb does. One source builds for
# Debian 12, 13 and 14 and keeps Debian 12's Standards-Version, which Debian 13's lintian calls
# out of date; a newer one would be a warning on Debian 12's, which knows no newer policy. Debian
# 14's lintian also calls out, pedantic, what Debian 12's tools still need: debhelper compat 13,
# the highest stable one there, and Priority and Rules-Requires-Root, which Debian 12's dpkg and
# lintian do not take for granted; the same source, with the same meaning, on every release.
mkdir "$scratch/source-package"
step "dpkg-source -b in the checkout" sh -c 'cd "$1" && dpkg-source -b "$2"' sh \
    "$scratch/source-package" "$source"
dsc=$(ls "$scratch/source-package"/*.dsc)
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    held=$(tar -tf "$(ls "$scratch/source-package"/*.tar.*)" | sed 's|^[^/]*/||' | grep -v '/$' |
        grep . | sort)
    # dpkg-source leaves out version control's own files by itself.
    kept=$(git -C "$source" ls-files --cached --others --exclude-standard | grep -vx .gitignore | sort)
    check "the source package holds the files git does not ignore, and no other" \
        "nothing_in \"\$(comm -3 <(echo \"\$kept\") <(echo \"\$held\") | sed 's/^\t/only in the source package: /;t;s/^/not in the source package: /' | head -n 8)\""
else
    echo "(not a git checkout: the source package's files are not compared with git's)"
fi
lintian_output=$(lintian --pedantic -I -E --show-overrides "$dsc" 2>/dev/null) || true
printf '%s\n' "${lintian_output:-(nothing)}" | sed 's/^/    lintian: /'
cat >"$scratch/source-accepted" <<'EOF'
^[ON]:[[:space:]]
^I: tamrix-air source: out-of-date-standards-version 4\.6\.2[[:space:]]
^P: tamrix-air source: package-uses-old-debhelper-compat-version 13$
^P: tamrix-air source: redundant-priority-optional-field \[debian/control:3\]$
^P: tamrix-air source: redundant-rules-requires-root-no-field \[debian/control:5\]$
EOF
check "lintian --pedantic on the source package reports no tag that is not overridden" \
    "nothing_in \"\$(grep -v -f \"\$scratch/source-accepted\" <<<\"\$lintian_output\" || true)\""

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
# Compressed with gzip -n, as debhelper does, so neither keeps the file's name and time, which
# would differ from one build to the next.
gzip_header() {
    local flags mtime
    read -r _ _ _ flags mtime < <(od -An -tu1 -N8 "$1" | awk '{ print $1, $2, $3, $4, $5 + 256 * ($6 + 256 * ($7 + 256 * $8)) }')
    (( (flags & 8) == 0 && mtime == 0 )) || { echo "    $(file -b "$1")"; return 1; }
}
for compressed in "changelog|$doc/changelog.gz" "manual page|$root/usr/share/man/man1/tamrix-air.1.gz"; do
    check "the packaged ${compressed%%|*}'s gzip header keeps no file name and no time" \
        "gzip_header ${compressed#*|}"
done

# The desktop entry launched as a desktop launches it, with gio launch, in a private X session
# with a window manager: the installed program opens its window. gio finds nothing on its PATH but
# the package's programs and itself, so an entry that asks for a terminal fails here as it does
# on a desk that has none.
mkdir "$scratch/gio"
ln -s "$(command -v gio)" "$scratch/gio/gio"
cat >"$scratch/launch.sh" <<'LAUNCH'
PATH=$2 gio launch "$1" 2>&1 || { echo "gio launch failed"; exit 0; }
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Welcome To Tamrix Air$' | head -n 1)
[ -n "$window" ] || { echo "no window"; exit 0; }
pid=$(xdotool getwindowpid "$window")
echo "window $window of $(readlink "/proc/$pid/exe")"
kill -0 "$pid" && echo "running" && kill "$pid"
LAUNCH
launched=$(python3 "$source/tests/app/in_session.py" x11-wm sh "$scratch/launch.sh" \
    "$share/applications/$id.desktop" "$root/usr/bin:$scratch/gio" 2>&1) || true
printf '%s\n' "$launched" | sed 's/^/    /'
check "gio launch of the installed desktop entry opens the installed program's window" \
    "grep -qx 'window [0-9]* of $root/usr/bin/tamrix-air' <<<\"\$launched\""
check "the program gio launched keeps running" "grep -qx running <<<\"\$launched\""

echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
