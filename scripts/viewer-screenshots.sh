#!/usr/bin/env bash
# Shows every example project in the viewer under a private Xvfb server and saves a picture of
# the window into docs/viewer/ for the README. Usage: viewer-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/viewer"
source "$ROOT/scripts/lib/xvfb.sh"

build_shots ql_viewer_shots
copy_examples
start_xvfb 1280x800x24
# A private configuration: no options of the user's shape the pictures.
export XDG_CONFIG_HOME="$WORK/.config"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qlviewer/ql_viewer_shots" "$OUT" "$WORK"/*.qpr
