#!/usr/bin/env bash
# Renders the project's real forms (windres dialogs and a menu, a Delphi form, a Visual Basic
# form, a .NET form, a Palm form) in the layout and menu editors under a private Xvfb server into
# docs/forms/. Usage: form-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/forms"

command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/install-deps.sh" >&2; exit 1; }
taskset -c 2-7 ninja -C "$BUILD" -j2 ql_form_shots >&2

# The first free display number from 90 on.
DISPLAY_NUMBER=90
while [ -e "/tmp/.X${DISPLAY_NUMBER}-lock" ] || [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ]; do
  DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1))
done
Xvfb ":${DISPLAY_NUMBER}" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] && break
  sleep 0.1
done

DISPLAY=":${DISPLAY_NUMBER}" QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_form_shots" "$OUT" "$ROOT"
