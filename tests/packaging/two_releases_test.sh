#!/usr/bin/env bash
# One signed repository for the desks of both Debian releases:
#   two_releases_test.sh SOURCE_DIR BOOKWORM_PACKAGE_DIR TRIXIE_PACKAGE_DIR WORK_DIR
# scripts/apt-repository publishes Debian 12's and Debian 13's packages as sbuild built them
# (sbuild_test.sh: 1.0.0+deb12u1 and 1.0.0+deb13u1) in one repository, dists/bookworm and
# dists/trixie from one pool. A Debian 12 desk and a Debian 13 desk, each a fresh minimal system
# of its release, trust it with their release's apt-source package; apt on each finds the
# package of its own release and no other, and installs it.
source "$(dirname "$0")/steps.sh"
source "$(dirname "$0")/desk.sh"
SOURCE=$(cd "$1" && pwd)
declare -A built=([bookworm]=$2 [trixie]=$3) release=([bookworm]=12 [trixie]=13)
WORK=$4
for suite in bookworm trixie; do
    if [[ ! -e ${built[$suite]}/repository-port ]]; then
        echo "SKIPPED: ${built[$suite]} holds no package: its sbuild test was skipped"
        exit 77
    fi
    built[$suite]=$(cd "${built[$suite]}" && pwd)
done
port=$(cat "${built[bookworm]}/repository-port")
if [[ $(cat "${built[trixie]}/repository-port") != "$port" ]]; then
    echo "FAILED: the packages name their screenshot at two ports, $port (bookworm) and" \
        "$(cat "${built[trixie]}/repository-port") (trixie); build both with one PORT_FILE"
    exit 1
fi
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
url=http://127.0.0.1:$port

serve_repository "$WORK/repository.log" --port "$port" --package "${built[bookworm]}" \
    --package "${built[trixie]}" "$WORK/served"
for suite in bookworm trixie; do
    expected=$(dpkg-deb -f "$(ls "${built[$suite]}"/tamrix-air_*.deb)" Version)
    new_desk "$suite" "$suite"
    trust_repository "$suite" "$url" "$suite"
    # What apt knows of the package: one version, from this repository's suite of the desk's
    # release.
    step "apt-cache policy tamrix-air on the $suite desk" in_desk "$suite" apt-cache policy tamrix-air
    policy=$STEP_OUTPUT
    versions=$(sed -En 's/^ +(\*\*\* )?([^ ]+) -?[0-9]+$/\2/p' <<<"$policy" | sort -u | paste -sd' ')
    check "apt on the Debian ${release[$suite]} desk knows $expected alone (it knows: $versions)" \
        "[[ '$versions' == '$expected' ]]"
    check "apt takes it from $url $suite/main" \
        "grep -Eq '^ +-?[0-9]+ $url/? $suite/main ' <<<\"\$policy\""
    step "the $suite desk installs tamrix-air" in_desk "$suite" apt-get install -y tamrix-air
    check "the Debian ${release[$suite]} desk has $expected ($(installed_version "$suite" tamrix-air))" \
        "[[ '$(installed_version "$suite" tamrix-air)' == '$expected' ]]"
done
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
