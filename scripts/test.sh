#!/usr/bin/env bash
# Installs what is missing, builds everything, checks the layering and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-layers.sh
export QT_QPA_PLATFORM=offscreen
# A fresh tree has no timings of its own yet: scripts/test-costs.txt (name, runs, seconds) lets
# CTest start the slowest tests first instead of last. CTest keeps the tree's own timings after.
if [ ! -f build/Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p build/Testing/Temporary
  cp scripts/test-costs.txt build/Testing/Temporary/CTestCostData.txt
fi
# Most of the slow tests wait on database servers and child processes, so twice as many tests as
# cores keep the cores busy (no more than eight, or one a core where there are more).
cores=$(nproc)
jobs=$((2 * cores))
if [ "$jobs" -gt 8 ]; then jobs=$((cores > 8 ? cores : 8)); fi
ctest --test-dir build --output-on-failure -j "$jobs"
