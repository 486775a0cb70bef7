#!/usr/bin/env bash
# Instructions of the document's own save (File > Save without the window: load, then save into
# another file) of a generated project, counted by callgrind within the save alone, per row; and
# the bytes written, less the project's date line, hashed, to tell whether two builds write the
# same file. For comparing builds of the program (a commit of main's history each, to find where a
# save grew): counts, unlike times, do not vary with the machine's load.
#   bench/save_instructions.sh [ROWS] [BUILD...]   (default: 20000 rows, build/)
# Each BUILD is a build folder holding bench/bench_viewer_scale.
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-20000}"
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
command -v valgrind >/dev/null || { echo "valgrind is needed (package valgrind)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
first="$(realpath "${builds[0]}")/bench/bench_viewer_scale"
[ -x "$first" ] || { echo "No program at $first: build the target bench_viewer_scale first" >&2; exit 1; }
"$first" --generate="$rows:$work/project.qpr"
for build in "${builds[@]}"; do
  program="$(realpath "$build")/bench/bench_viewer_scale"
  [ -x "$program" ] || { echo "No program at $program" >&2; exit 1; }
  rm -f "$work"/save.callgrind*
  QL_PROFILE_STEPS=1 valgrind --tool=callgrind --instr-atstart=no --dump-line=no \
    --callgrind-out-file="$work/save.callgrind" "$program" --resave="$work/project.qpr:$work/out.qpr" >/dev/null 2>&1
  instructions=$(cat "$work"/save.callgrind* | awk '/^totals:/ { s += $2 } END { print s }')
  bytes=$(sed '/<document /s/ date="[0-9]*"//' "$work/out.qpr" | md5sum | cut -c1-16)
  printf 'save_instructions\t%s\t%s\tinstr\t%s\n' "$rows" "$instructions" "$build"
  printf 'save_instructions_per_row\t%s\t%.0f\tinstr\tbytes %s\n' "$rows" "$(echo "$instructions / $rows" | bc -l)" "$bytes"
done
