#!/usr/bin/env bash
# A translator's daily actions in the viewer's window (offscreen) on generated projects of 200,000
# and 1,000,000 rows in 5 languages, beside the converter on the same files: one line per figure,
# tab-separated (name, rows, value, unit, aim); what stands behind the ratios goes to the standard
# error. Builds what it needs into build/ first. The 1,000,000-row project takes about 500 MB of
# disk and its runs a few GB of memory, one process at a time.
#   bench/viewer_scale.sh [ROWS...]   (default: 200000 1000000; ROUNDS=N in the environment, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || bash scripts/build.sh >&2
cmake --build build -j4 --target bench_viewer_scale >&2
program="$(realpath build/bench/bench_viewer_scale)"

work="${QL_BENCH_WORK:-$(mktemp -d)}"
[ -n "${QL_BENCH_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# The user's options stay out of it (defaults: backup copy on).
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
declare -A validate
for rows in "${sizes[@]}"; do
  out="$("$program" --rows="$rows" --work="$work" --rounds="${ROUNDS:-3}")"
  echo "$out"
  validate[$rows]=$(awk -F'\t' '$1 == "validate_cpu_s" { print $3 }' <<<"$out")
  rm -f "$work/scale_$rows.qpr"
done
if [ -n "${validate[200000]:-}" ] && [ -n "${validate[1000000]:-}" ]; then
  printf 'validate_growth\t1000000\t%.2f\tx\t<=5.5\n' "$(echo "${validate[1000000]} / ${validate[200000]}" | bc -l)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
