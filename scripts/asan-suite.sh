#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into a build folder of
# their own (build-asan, shared with asan-grid.sh) and runs the whole test suite under them. The
# object pool stays on, its free memory poisoned for the checker, so the checked code is the code
# users run. A finding (a memory fault, undefined behaviour, a leak) ends its test with the report
# in the test's output; the run ends with its figures: tests run and failed, findings by kind.
# Usage: asan-suite.sh [BUILD_DIR] [ctest arguments...] (default build-asan, the whole suite);
# QL_JOBS sets the build's jobs (default 3), QL_TEST_JOBS the tests' (default 4).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-asan}"
shift || true
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "${QL_JOBS:-3}"
BUILD="$(cd "$BUILD" && pwd)"
export QT_QPA_PLATFORM=offscreen
# The checker's frames are several times larger: a stack as many times larger keeps the room the
# tests count on (the readers size their nesting limit to the stack); the hard limit stays.
ulimit -S -s 49152
# The checker's own dlopen stands between the programs and the loader, which then searches its
# library's paths instead of the programs' own (RUNPATH): the modules' folder is named here.
export LD_LIBRARY_PATH="$BUILD/Utils/qpr2q7p${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# Leaks count, but for what the system's libraries keep for the process's life.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "${QL_TEST_JOBS:-4}" --timeout 3000 "$@" || status=$?
log="$BUILD/Testing/Temporary/LastTest.log"
count() { grep -c -- "$1" "$log" 2>/dev/null || true; }
echo "asan-suite: $(count ' Testing: ') tests run," \
     "$(count '^Test Failed') failed;" \
     "findings: $(count 'ERROR: AddressSanitizer') address, $(count 'runtime error:') undefined behaviour," \
     "$(count 'ERROR: LeakSanitizer') leak, $(count 'Sanitizer has encountered a fatal error') faults of the checker itself"
exit $status
