#!/usr/bin/env bash
# Renders the node tree and translation grid of every example project under a private Xvfb
# server into docs/grid/ for the README. Usage: grid-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/grid"
source "$ROOT/scripts/lib/xvfb.sh"

taskset -c 2-7 ninja -C "$BUILD" -j2 ql_grid_shots >&2
# The projects are read from copies, so nothing beside the examples changes.
WORK="$(mktemp -d)"
XVFB_CLEANUP="rm -rf $WORK"
start_xvfb 1280x800x24
cp -r "$ROOT/examples/." "$WORK/"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_grid_shots" "$OUT" "$WORK"/*.qpr
