#!/usr/bin/env bash
# Builds the grid's and the viewer's tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into a build folder of their own (build-asan) and runs the grid's editing tests under them:
# typing, pasting, clearing, undo and redo, fixes and memory translation, each also after the
# rows were sorted or filtered and the language switched. Any finding stops the run with its
# report. Usage: asan-grid.sh [BUILD_DIR] (default build-asan); QL_JOBS sets the build's jobs.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-asan}"
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "${QL_JOBS:-3}" --target ql_views_ui_tests ql_viewer_tests
export QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep caches for the process's life: leaks are not what this run looks for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$BUILD/views/ui/ql_views_ui_tests" \
  --gtest_filter='ReorderedEditTest.*:CellEditTest.*:GridEditTest.*:GridInputTest.*:GridTest.*:ValidateSheet.*:DocumentViewTest.*'
"$BUILD/Utils/qlviewer/ql_viewer_tests" --gtest_filter='ViewerGridTest.*:ViewerTest.*'
echo "asan-grid: no finding"
