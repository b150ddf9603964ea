#!/usr/bin/env bash
# hardening-check on the packaged program:  hardening_test.sh PACKAGE_DIR
# Every feature says yes. Stack clash protection shows in code only where a frame exceeds a page
# or has a variable size; where hardening-check finds no such code it says "unknown", and then
# the debug symbols' record of how each compile unit was compiled must show the flag.
source "$(dirname "$0")/steps.sh"
package=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
step "unpacking the package" dpkg-deb -x "$(ls "$package"/tamrix-air_*.deb)" "$scratch/root"
step "unpacking its debug symbols" dpkg-deb -x "$(ls "$package"/tamrix-air-dbgsym_*.deb)" "$scratch/dbg"
program=$scratch/root/usr/bin/tamrix-air
report=$(hardening-check "$program" 2>&1) || true
printf '%s\n' "$report"
arch=$(dpkg-deb -f "$(ls "$package"/tamrix-air_*.deb)" Architecture)
# Every feature it reports, and at least those Debian 12's reports.
mapfile -t features < <(sed -n 's/^ \([A-Z][A-Za-z -]*\): .*/\1/p' <<<"$report")
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding" "Stack clash protection" "Control flow integrity"; do
    check "hardening-check reports $feature" "printf '%s\n' \"\${features[@]}\" | grep -qx '$feature'"
done
for feature in "${features[@]}"; do
    said=$(sed -n "s/^ $feature: //p" <<<"$report")
    if [[ $feature == "Stack clash protection" && $said == "unknown, no -fstack-clash-protection instructions found" ]]; then
        echo "note: hardening-check found no frame that needs stack probes; the debug symbols say below whether the flag was on"
        continue
    fi
    # Debian 13's hardening-check looks for ARM's branch protection (BTI and PAC) on every
    # architecture; x86's counterpart is control flow integrity.
    if [[ $feature == "Branch Protection" && $arch != arm64 ]]; then
        echo "note: $feature is ARM's (on $arch it says '$said')"
        continue
    fi
    check "hardening-check says yes to $feature (it says '${said:-nothing}')" "[[ '$said' == yes* ]]"
done

debug=$(find "$scratch/dbg" -name '*.debug' | head -1)
step "reading the compile units of $debug" readelf --debug-dump=info "$debug"
mapfile -t producers < <(sed -n 's/.*DW_AT_producer *: (indirect string, offset: [0-9a-fx]*): //p' <<<"$STEP_OUTPUT")
check "the debug symbols record how the program was compiled (${#producers[@]} compile units)" "(( ${#producers[@]} > 0 ))"
flags=(-fstack-protector-strong)
[[ $arch == amd64 || $arch == i386 ]] && flags+=(-fstack-clash-protection -fcf-protection=full)
for flag in "${flags[@]}"; do
    without=$(printf '%s\n' "${producers[@]}" | grep -cv -- " $flag\( \|$\)" || true)
    check "every compile unit was compiled with $flag ($without without)" "(( $without == 0 ))"
done
echo "$failures failed"
[[ $failures -eq 0 ]] || exit 1
