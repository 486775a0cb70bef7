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

build_shots ql_editor_shots
copy_examples
start_xvfb 1280x800x24
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_editor_shots" "$OUT" "$WORK" "$ROOT"
