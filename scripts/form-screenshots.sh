#!/usr/bin/env bash
# Renders the project's real forms (windres dialogs and a menu, a Delphi form, a Visual Basic
# form, a .NET form, a Palm form) in the layout and menu editors under a private Xvfb server into
# docs/forms/. Usage: form-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/forms"

source "$ROOT/scripts/lib/xvfb.sh"
build_shots ql_form_shots
start_xvfb

QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_form_shots" "$OUT" "$ROOT"
