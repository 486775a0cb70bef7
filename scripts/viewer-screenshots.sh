#!/usr/bin/env bash
# Shows every example project in the viewer under a private Xvfb server and saves a picture of
# the window into docs/viewer/ for the README. Usage: viewer-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/viewer"
source "$ROOT/scripts/lib/xvfb.sh"

taskset -c 2-7 ninja -C "$BUILD" -j2 ql_viewer_shots >&2
# The projects are read (and validated) from copies, so nothing beside the examples changes.
WORK="$(mktemp -d)"
XVFB_CLEANUP="rm -rf $WORK"
start_xvfb 1280x800x24
cp -r "$ROOT/examples/." "$WORK/"
# A private configuration: no options of the user's shape the pictures.
export XDG_CONFIG_HOME="$WORK/.config"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qlviewer/ql_viewer_shots" "$OUT" "$WORK"/*.qpr
