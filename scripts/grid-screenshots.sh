#!/usr/bin/env bash
# Renders the node tree and translation grid of every example project under a private Xvfb
# server into docs/grid/ for the README. Usage: grid-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/grid"
source "$ROOT/scripts/lib/xvfb.sh"

build_shots ql_grid_shots
copy_examples
start_xvfb 1280x800x24
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_grid_shots" "$OUT" "$WORK"/*.qpr
