#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into a build folder of their own (build-fuzz), the object pool on and its free memory poisoned as
# users run it, fills their seed corpora (fuzz/make_seeds.sh) and runs each target for a while, a
# few at a time, at low priority. A finding leaves its input under build-fuzz/findings/TARGET/ and
# its report in build-fuzz/logs/TARGET.log; the run ends with a line of figures per target.
# Usage: fuzz-run.sh [SECONDS] [TARGET...] (default 600 seconds each, every target); QL_JOBS sets
# the build's jobs (default 3), QL_FUZZ_JOBS how many targets run at once (default 4).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_EACH="${1:-600}"
shift || true
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQL_FUZZ=ON >/dev/null
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ninja -C "$BUILD" -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
fi
cmake --build "$BUILD" -j "${QL_JOBS:-3}" --target "${targets[@]}"
bash fuzz/make_seeds.sh "$BUILD" >/dev/null
mkdir -p "$BUILD/logs" "$BUILD/findings"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export BUILD SECONDS_EACH
run_one() {
  local t=$1
  mkdir -p "$BUILD/corpus/$t" "$BUILD/findings/$t"
  nice -n 15 "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$BUILD/findings/$t/" "$BUILD/corpus/$t" >"$BUILD/logs/$t.log" 2>&1
  local status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$t.log" | tail -1)
  echo "$t: status $status, ${runs:-0} runs, $(find "$BUILD/findings/$t" -type f | wc -l) findings"
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "${QL_FUZZ_JOBS:-4}" -I{} bash -c 'run_one {}' | sort | tee "$BUILD/logs/figures.txt"
! grep -qv ': status 0, .* 0 findings$' "$BUILD/logs/figures.txt"
