# Sourced by the packaging tests. A test that stops under `set -e` inside a packaging tool says
# nothing of why; each tool runs as a step instead, which on failure names the step and shows
# what the tool said, and a stop anywhere else still names the line and the command.
set -Eeuo pipefail
trap 'echo "FAILED: stopped at line $LINENO of ${BASH_SOURCE[0]##*/}: $BASH_COMMAND (exit status $?)"' ERR

# step WHAT COMMAND...: runs the command with its output kept in STEP_OUTPUT; on failure says
# which step failed and shows the last lines of the output, then stops the test.
step() {
    local what=$1 status=0
    shift
    echo "== $what"
    STEP_OUTPUT=$("$@" 2>&1) || status=$?
    if ((status != 0)); then
        trap - ERR
        echo "FAILED at step '$what': $* (exit status $status); its last output:"
        printf '%s\n' "$STEP_OUTPUT" | tail -n 80 | sed 's/^/    /'
        exit 1
    fi
}

# The tarball of a minimal system of this machine's release (or of the release SUITE names, for a
# test that tries both), made once with mmdebstrap from the archive apt uses and kept for later
# runs; piuparts, autopkgtest and the repository test unpack a fresh copy of it. They run side by
# side, and another run of the suite may be making it too: a lock on the cache lets one make it
# while the others wait for it.
base_tarball() {
    local cache=${TAMRIX_CHROOT_DIR:-/var/cache/tamrix-air} suite archive security targets sources
    suite=${1:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
    targets=$(apt-get indextargets --format '$(LABEL) $(REPO_URI)')
    archive=$(awk '$1 == "Debian" { print $2; exit }' <<<"$targets")
    security=$(awk '$1 == "Debian-Security" { print $2; exit }' <<<"$targets")
    archive=${archive:-http://deb.debian.org/debian/}
    security=${security:-http://deb.debian.org/debian-security/}
    BASE_TARBALL=$cache/$suite-minbase.tar.gz
    [[ -e $BASE_TARBALL ]] && return 0
    mkdir -p "$cache"
    exec {lock}>"$cache/$suite-minbase.lock"
    step "waiting for the lock on $cache/$suite-minbase.lock" flock --timeout 900 "$lock"
    if [[ ! -e $BASE_TARBALL ]]; then
        if [[ $suite == forky ]]; then
            # As scripts/test-release makes its chroot: the testing release has no updates
            # suite, and this archive's copy of its Release files is past their Valid-Until, so
            # the check is switched off for that suite's sources alone.
            sources=("deb [check-valid-until=no] $archive $suite main"
                "deb [check-valid-until=no] $security $suite-security main")
        else
            sources=("deb $archive $suite main" "deb $archive $suite-updates main"
                "deb $security $suite-security main")
        fi
        step "making the base tarball $BASE_TARBALL" mmdebstrap --variant=minbase --quiet \
            "$suite" "$cache/$suite-minbase.part.tar.gz" "${sources[@]}"
        mv "$cache/$suite-minbase.part.tar.gz" "$BASE_TARBALL"
    fi
    exec {lock}>&-
}

# Ends a test of the repository as skipped (77, CTest's SKIP_RETURN_CODE) where this machine's
# release is none of the suites scripts/apt-repository serves (the testing release), saying so:
# a package built here has no suite to go to there.
skip_unless_the_repository_serves_this_release() {
    local source=$1 suite suites
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    suites=$("$source/scripts/apt-repository" --suites)
    grep -qx -- "$suite" <<<"$suites" && return 0
    echo "SKIPPED: the repository serves $(paste -sd' ' <<<"$suites"), and this machine's" \
        "release (${suite:-unnamed}) is none of them"
    exit 77
}
