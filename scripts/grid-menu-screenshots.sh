#!/usr/bin/env bash
# Pops the grid's column header menu and row menu up in the viewer on the sample project under a
# private Xvfb server and saves pictures of them into docs/grid/ for the README.
# Usage: grid-menu-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/grid"
source "$ROOT/scripts/lib/xvfb.sh"

build_shots ql_grid_menu_shots
copy_examples
start_xvfb 1280x800x24
# A private configuration: no options of the user's shape the pictures.
export XDG_CONFIG_HOME="$WORK/.config"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qlviewer/ql_grid_menu_shots" "$OUT" "$WORK/sample.qpr"
