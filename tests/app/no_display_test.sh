#!/usr/bin/env bash
# Without a display the program says so in one line on standard error and exits non-zero,
# instead of the toolkit's abort:  no_display_test.sh PROGRAM
# The toolkit complains several times on its way to giving up; the line gives the first
# complaint, which says why (no server to connect to), not the last, which only follows from it
# ("Could not load the Qt platform plugin"). One row a platform that finds no display.
set -u
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
rows=("X11, no DISPLAY|env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|could not connect to display")
# Wayland's plug-in is left out of Debian 12's package build, which runs this test.
if compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null; then
    rows+=("Wayland, no compositor on WAYLAND_DISPLAY|env -u DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=none-here|Failed to create wl_display")
fi
failures=0
for row in "${rows[@]}"; do
    IFS='|' read -r name environment reason <<<"$row"
    read -ra environment <<<"$environment"
    err=$("${environment[@]}" "$program" 2>&1 >/dev/null)
    status=$?
    problem=
    if [[ $status -eq 0 || $status -ge 128 ]]; then
        problem="exit status $status, expected a failure's"
    elif [[ $(printf '%s\n' "$err" | wc -l) -ne 1 ]]; then
        problem="not one line"
    elif [[ $err != "tamrix-air: cannot open a display: $reason"* ]]; then
        problem="expected 'tamrix-air: cannot open a display: $reason…'"
    fi
    if [[ -n $problem ]]; then
        echo "FAILED: $name: $problem; it said:"
        printf '%s\n' "$err" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $name: $err"
    fi
done
[[ $failures -eq 0 ]]
