#!/usr/bin/env bash
# Without any display the program says so in one line on standard error and exits non-zero,
# instead of the toolkit's abort.
set -u
program=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1 >/dev/null)
status=$?
[[ $status -ne 0 && $status -lt 128 ]] || { echo "exit status $status"; exit 1; }
[[ $(printf '%s\n' "$err" | wc -l) -eq 1 ]] || { echo "not one line: $err"; exit 1; }
[[ $err == *"cannot open a display"* ]] || { echo "unclear message: $err"; exit 1; }
echo "ok: $err"
