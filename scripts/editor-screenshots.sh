#!/usr/bin/env bash
# Renders the editors under a private Xvfb server into docs/editors/ for the README: the Unicode
# editor with mixed scripts, the XML and source editors on the example project's targets, the
# translation grid with its cell editor, drop list and a selected block, and the layout editor
# with a selected control. Usage: editor-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/editors"
source "$ROOT/scripts/lib/xvfb.sh"

taskset -c 2-7 ninja -C "$BUILD" -j2 ql_editor_shots >&2
# The projects are read from copies, so nothing beside the examples changes.
WORK="$(mktemp -d)"
XVFB_CLEANUP="rm -rf $WORK"
start_xvfb 1280x800x24
cp -r "$ROOT/examples/." "$WORK/"
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_editor_shots" "$OUT" "$WORK" "$ROOT"
