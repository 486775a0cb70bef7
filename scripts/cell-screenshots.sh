#!/usr/bin/env bash
# Shows the grid's value list and a right-to-left edit in the viewer under a private Xvfb server
# and saves their pictures into docs/grid/ for the README. Usage: cell-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/grid"
source "$ROOT/scripts/lib/xvfb.sh"

build_shots ql_cell_shots
WORK="$(mktemp -d)"
XVFB_CLEANUP="rm -rf $WORK"
start_xvfb 1280x800x24
# A private configuration: no options of the user's shape the pictures.
export XDG_CONFIG_HOME="$WORK/.config"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qlviewer/ql_cell_shots" "$OUT" "$WORK"
