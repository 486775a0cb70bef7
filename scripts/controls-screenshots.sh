#!/usr/bin/env bash
# Renders each control of the user interface under a private Xvfb server into docs/controls/ for
# the README: the list view, list control, hint window, popup menu, help browser, accelerator
# editor and a printed page. Usage: controls-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/controls"

command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/install-deps.sh" >&2; exit 1; }
taskset -c 2-7 ninja -C "$BUILD" -j3 ql_widget_shots >&2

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

DISPLAY=":${DISPLAY_NUMBER}" QT_QPA_PLATFORM=xcb "$BUILD/targets/windows/ui/ql_widget_shots" "$OUT" \
  "$ROOT/core/ui/widgets/tests/data/help/help.chm" "$ROOT/platform/tests/data/pe/localize32.exe"
