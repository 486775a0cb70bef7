#!/usr/bin/env bash
# Pictures of the viewer as a translator meets it, under a private Xvfb server: the example
# dialogs and forms, the grid's marks, a tooltip, the keyboard's menu and a refused key, and the
# help window beside the viewer; with QL_ALL_FORMS=1 every form of the examples on one sheet.
# Usage: translator-screenshots.sh [BUILD_DIR [OUTPUT_FOLDER]] (default: BUILD_DIR/translator-shots)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/translator-shots}"
source "$ROOT/scripts/lib/xvfb.sh"

build_shots ql_translator_shots
copy_examples
start_xvfb 1280x800x24
# A private configuration: no options of the user's shape the pictures.
export XDG_CONFIG_HOME="$WORK/.config"
QT_QPA_PLATFORM=xcb QL_ALL_FORMS=${QL_ALL_FORMS:-} "$BUILD/Utils/qlviewer/ql_translator_shots" "$OUT" "$WORK"
