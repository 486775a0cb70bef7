#!/usr/bin/env bash
# Instructions of the converter's start-up: `qpr2q7p --version` and the conversion of the sample
# project on the console (as scripts/convert.sh runs it), counted by callgrind, with the number of
# shared objects each run loads. Aims: --version at most 10 M, the sample conversion at most 20 M.
#   bench/startup_instructions.sh [program]   (default: build/Utils/qpr2q7p/qpr2q7p)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/Utils/qpr2q7p/qpr2q7p}")"
[ -x "$program" ] || { echo "No program at $program: build the target qpr2q7p first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (package valgrind)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/sample.qpr "$work/"

# Console runs: no display, no terminal, the conversion written afresh each time.
count() {
  rm -f "$work/sample.qpr.q7p"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$@" </dev/null 2>&1 >/dev/null) |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
objects() {
  rm -f "$work/sample.qpr.q7p" "$work"/ld.*
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
    "$program" "$@" </dev/null >/dev/null 2>&1)
  cat "$work"/ld.* | grep -c 'calling init:' || true
}

printf '%-22s %14s %8s %8s\n' run instructions aim objects
for run in "--version:10000000" "sample.qpr:20000000"; do
  args="${run%%:*}" aim="${run##*:}"
  n="$(count "$args")"
  printf '%-22s %14s %7sM %8s\n' "qpr2q7p $args" "$n" "$((aim / 1000000))" "$(objects "$args")"
done
