#!/usr/bin/env bash
# A stable-style update of the package, published in the signed repository and taken by a desk:
#   upgrade_test.sh SOURCE_DIR PACKAGE_DIR UPDATE_DIR WORK_DIR
# PACKAGE_DIR holds Debian 12's package as sbuild built it (1.0.0+deb12u1) and UPDATE_DIR its
# stable-style update (1.0.0+deb12u2), both from sbuild_test.sh. scripts/apt-repository publishes
# the first; a desk, a fresh minimal Debian 12 system, trusts the repository with its apt-source
# package and installs the program. The repository is then published again with the update, on
# the same address with the same key; `apt-get update && apt-get upgrade` moves the desk to it,
# and the upgraded program starts and shows its window. Last, piuparts' upgrade test installs
# the first version from the repository, through apt with the repository's key and nothing else
# trusted, and upgrades it to the update's .deb.
source "$(dirname "$0")/steps.sh"
source "$(dirname "$0")/desk.sh"
SOURCE=$(cd "$1" && pwd)
package=$2
update_dir=$3
WORK=$4
for built in "$package" "$update_dir"; do
    if [[ ! -e $built/repository-port ]]; then
        echo "SKIPPED: $built holds no package: its sbuild test was skipped"
        exit 77
    fi
done
package=$(cd "$package" && pwd)
update_dir=$(cd "$update_dir" && pwd)
rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
cleanup() {
    stop_repository
    remove_desks
    rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# The repository's signing key is made in the test's own folder, outside the repository.
export XDG_DATA_HOME=$WORK/data

port=$(cat "$package/repository-port")
url=http://127.0.0.1:$port
[[ $(cat "$update_dir/repository-port") == "$port" ]] || {
    echo "FAILED: the update names its screenshot at port $(cat "$update_dir/repository-port")," \
        "the first version at $port; build both with one PORT_FILE"
    exit 1
}
first=$(dpkg-deb -f "$(ls "$package"/tamrix-air_*.deb)" Version)
update=$(dpkg-deb -f "$(ls "$update_dir"/tamrix-air_*.deb)" Version)
dpkg --compare-versions "$update" gt "$first" ||
    { echo "FAILED: the update's version $update is not above the first's, $first"; exit 1; }

serve_repository "$WORK/first.log" --port "$port" --package "$package" "$WORK/served"
new_desk desk bookworm
trust_repository desk "$url" bookworm
step "the desk installs tamrix-air" in_desk desk apt-get install -y tamrix-air
check "the desk has $first from the repository ($(installed_version desk tamrix-air))" \
    "[[ '$(installed_version desk tamrix-air)' == '$first' ]]"

stop_repository
serve_repository "$WORK/update.log" --port "$port" --package "$update_dir" "$WORK/served"
step "apt-get update on the desk, with the update published" in_desk desk apt-get update
step "apt-get upgrade on the desk" in_desk desk apt-get upgrade -y
upgraded=$(grep -E '^[0-9]+ upgraded, ' <<<"$STEP_OUTPUT" || true)
echo "    $upgraded"
check "apt-get upgrade upgraded one package ($upgraded)" "[[ '$upgraded' == '1 upgraded, '* ]]"
check "the desk has $update ($(installed_version desk tamrix-air))" \
    "[[ '$(installed_version desk tamrix-air)' == '$update' ]]"

# The upgraded program is up once the toolkit has flushed all of its window to the (offscreen)
# screen, as the install test has it; all it may say is the toolkit's painting log, which tells
# when that is.
in_desk desk sh -c '
    runtime=$(mktemp -d)
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime QT_LOGGING_RULES=qt.widgets.painting=true \
        tamrix-air </dev/null >/root/program.out 2>/root/program.err &
    program=$!
    for tick in $(seq 200); do
        grep -qE "$1" /root/program.err && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        echo running >/root/program.state
        kill "$program"
    else
        echo stopped >/root/program.state
    fi
    { wait "$program"; } 2>/dev/null || true' sh 'Flushing QRegion\(0,0 [0-9]+x[0-9]+\) of frmMain\('
desk=$WORK/desks/desk/root
said=$(cat "$desk/program.out" "$desk/program.err" | grep -v '^qt\.widgets\.painting: ' || true)
check "the upgraded program shows its whole window" \
    "grep -qE 'Flushing QRegion\(0,0 [0-9]+x[0-9]+\) of frmMain\(' '$desk/program.err'"
check "the upgraded program keeps running ($(cat "$desk/program.state"))" \
    "[[ \$(cat '$desk/program.state') == running ]]"
check "the upgraded program says nothing on stdout or stderr${said:+ (it said: $said)}" \
    "[[ -z \$said ]]"

# piuparts makes its own system from the same minimal one, with the archive's suites of the
# tarball's sources list and the repository, which apt trusts through the key the apt-source
# package carries, bound into piuparts' system at the same path.
dpkg-deb -x "$WORK/served/repo/apt-source/tamrix-air-apt-source_bookworm.deb" "$WORK/trust"
keyring=$WORK/trust$(sed -n 's/^Signed-By: //p' "$WORK"/trust/etc/apt/sources.list.d/*.sources)
base_tarball bookworm
mapfile -t archive < <(tar -xzOf "$BASE_TARBALL" ./etc/apt/sources.list | grep '^deb ')
extra=()
for line in "${archive[@]:1}"; do
    extra+=(--extra-repo "$line")
done
read -r _ mirror _ <<<"${archive[0]}"
mkdir -p "$WORK/piuparts"
step "piuparts: $first from the repository, upgraded to the update's .deb" \
    "${SUDO[@]}" piuparts --basetgz "$BASE_TARBALL" --distribution bookworm --mirror "$mirror" \
    "${extra[@]}" --extra-repo "deb [signed-by=$keyring] $url/ bookworm main" \
    --bindmount "$WORK/trust" --no-install-purge-test --no-eatmydata --tmpdir "$WORK/piuparts" \
    "$(ls "$update_dir"/tamrix-air_*.deb)"
grep -E 'INFO: (PASS|FAIL|SKIP)|ERROR' <<<"$STEP_OUTPUT" | tail -n 5 | sed 's/^/    /'
check "piuparts' upgrade test passes" \
    "grep -q 'INFO: PASS: Installation, upgrade and purging tests.' <<<\"\$STEP_OUTPUT\""
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
