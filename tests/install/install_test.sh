#!/usr/bin/env bash
# Installs the program as a desktop would get it, from the build tree and from its .deb:
#   install_test.sh BUILD_DIR
# The installed files validate, the package's dependencies name the Qt 6 runtime and both
# platform plug-ins, and the program installed into a scratch root starts and keeps running.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
id=com.tamrixair.Reservations
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

cmake --install "$build" --prefix "$scratch/prefix/usr" >/dev/null
share=$scratch/prefix/usr/share
check "the desktop entry validates" "desktop-file-validate $share/applications/$id.desktop"
check "the metainfo validates" "appstreamcli validate --no-net $share/metainfo/$id.metainfo.xml >/dev/null"
check "the metainfo shows a screenshot" "grep -q '<screenshot type=\"default\">' $share/metainfo/$id.metainfo.xml"
for size in 16 24 32 48 64 128 256; do
    check "a ${size}px icon is installed" "[[ \$(file -b $share/icons/hicolor/${size}x${size}/apps/$id.png) == *'PNG image data, $size x $size'* ]]"
done
check "a scalable icon is installed" "grep -q '<svg' $share/icons/hicolor/scalable/apps/$id.svg"

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-wayland libc6; do
    check "the package depends on $package" "[[ '$depends' == *$package* ]]"
done
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tamrix-air ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png; do
    check "the package holds $path" "grep -qx '$path' <<<'$listing'"
done
check "the package holds nothing outside /usr" "! grep -v '^\./usr' <<<'$listing' | grep -qv '^\./$'"

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --instdir="$root" --admindir="$root/var/lib/dpkg" --force-depends --force-not-root \
    --force-script-chrootless --no-triggers -i "$deb" >/dev/null
check "dpkg installed the package into the scratch root" "[[ -x $root/usr/bin/tamrix-air ]]"
check "dpkg knows the package" "dpkg --admindir=$root/var/lib/dpkg -s tamrix-air >/dev/null 2>&1"

runtime=$scratch/runtime
mkdir -m 700 "$runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$root/usr/bin/tamrix-air" </dev/null &
program=$!
sleep 2
check "the installed program starts and keeps running" "kill -0 $program 2>/dev/null"
kill -TERM $program 2>/dev/null || true
wait $program 2>/dev/null || true

echo "$failures failed"
[[ $failures -eq 0 ]]
