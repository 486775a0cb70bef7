#!/usr/bin/env bash
# Renders each control of the user interface under a private Xvfb server into docs/controls/ for
# the README: the list view, list control, hint window, popup menu, help browser, accelerator
# editor and a printed page. Usage: controls-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/controls"

source "$ROOT/scripts/lib/xvfb.sh"
build_shots ql_widget_shots
start_xvfb

QT_QPA_PLATFORM=xcb "$BUILD/targets/windows/ui/ql_widget_shots" "$OUT" \
  "$ROOT/core/ui/widgets/tests/data/help/help.chm" "$ROOT/platform/tests/data/pe/localize32.exe"
