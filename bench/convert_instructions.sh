#!/usr/bin/env bash
# Instructions and peak memory of converting bench_convert's generated project (200,000 rows, 5
# languages) beside pugixml loading the same file and saving it again: instructions counted by
# callgrind within the job alone, the resident peak of the whole process by GNU time, with the
# machine's load; then the same for the converter program as a user runs it beside pugixml as a
# program of its own (bench/pugixml_load_save.cpp), whole runs, start-up and exit included.
# Aims: at most 1.5x pugixml's instructions within the job, 1x for the programs; no more peak
# memory than pugixml's.
#   bench/convert_instructions.sh [bench_convert]   (default: build/bench/bench_convert; the
#   programs are taken from the same build)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/bench/bench_convert}")"
[ -x "$program" ] || { echo "No program at $program: build the target bench_convert first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (package valgrind)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (package time)" >&2; exit 1; }

build="$(dirname "$(dirname "$program")")"
converter="$build/Utils/qpr2q7p/qpr2q7p" peer="$build/bench/pugixml_load_save"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$program" --generate="$work/bench.qpr"
size=$(stat -c %s "$work/bench.qpr")

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*RunMeasuredJob*' \
    "$program" "--measure=$1:$work/bench.qpr" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
peak_kb() {
  /usr/bin/time -v "$program" "--measure=$1:$work/bench.qpr" 2>&1 >/dev/null |
    sed -n 's/^\s*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p'
}

# Whole runs of a program on the project.
whole_instructions() {
  rm -f "$work/bench.qpr.q7p"
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
whole_peak_kb() {
  rm -f "$work/bench.qpr.q7p"
  QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\s*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p'
}

echo "project: $((size / 1048576)) MB; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
ci=$(instructions convert) pi=$(instructions pugixml)
cm=$(peak_kb convert) pm=$(peak_kb pugixml)
printf '%-26s %16s %16s %8s\n' figure conversion "pugixml peer" ratio
printf '%-26s %16s %16s %7.2fx\n' instructions "$ci" "$pi" "$(echo "$ci / $pi" | bc -l)"
printf '%-26s %13s MB %13s MB %7.2fx\n' "peak resident memory" "$((cm / 1024))" "$((pm / 1024))" "$(echo "$cm / $pm" | bc -l)"
printf '%-26s %15.1fx %15.1fx\n' "peak / file size" "$(echo "$cm * 1024 / $size" | bc -l)" "$(echo "$pm * 1024 / $size" | bc -l)"
if [ -x "$converter" ] && [ -x "$peer" ]; then
  wi=$(whole_instructions "$converter" "$work/bench.qpr") pwi=$(whole_instructions "$peer" "$work/bench.qpr" "$work/out.xml")
  wm=$(whole_peak_kb "$converter" "$work/bench.qpr") pwm=$(whole_peak_kb "$peer" "$work/bench.qpr" "$work/out.xml")
  printf '%-26s %16s %16s %7.2fx\n' "program instructions" "$wi" "$pwi" "$(echo "$wi / $pwi" | bc -l)"
  printf '%-26s %13s MB %13s MB %7.2fx\n' "program peak memory" "$((wm / 1024))" "$((pwm / 1024))" "$(echo "$wm / $pwm" | bc -l)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) (aims: instructions at most 1.5x within the job, 1x for the programs;" \
  "peak at most 1x)"
