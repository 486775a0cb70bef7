#!/usr/bin/env bash
# Renders the node tree and translation grid of every example project under a private Xvfb
# server into docs/grid/ for the README. Usage: grid-screenshots.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="$ROOT/docs/grid"

command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/install-deps.sh" >&2; exit 1; }
taskset -c 2-7 ninja -C "$BUILD" -j2 ql_grid_shots >&2

# The first free display number from 90 on.
DISPLAY_NUMBER=90
while [ -e "/tmp/.X${DISPLAY_NUMBER}-lock" ] || [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ]; do
  DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1))
done
Xvfb ":${DISPLAY_NUMBER}" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] && break
  sleep 0.1
done

# The projects are read from copies, so nothing beside the examples changes.
WORK="$(mktemp -d)"
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
cp -r "$ROOT/examples/." "$WORK/"
DISPLAY=":${DISPLAY_NUMBER}" QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_grid_shots" "$OUT" "$WORK"/*.qpr
