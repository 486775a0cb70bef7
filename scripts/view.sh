#!/usr/bin/env bash
# Installs what the viewer needs and is missing, builds the viewer (it and the modules it loads:
# the .NET support library, the remote memory's client) and opens a project in it: the sample
# project of examples/ when none is named (File > Open chooses another). Relative names are read
# from the folder the script is called from. It needs a display (X11 or Wayland).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 1 ]; then
  echo "usage: view.sh [project.qpr]" >&2
  exit 2
fi
project="$(realpath -m -- "${1:-$repo/examples/sample.qpr}")"
# Said before anything is installed or built: the viewer is a window and nothing else.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The viewer needs a display (X11 or Wayland), and none is named (DISPLAY and WAYLAND_DISPLAY are" >&2
  echo "empty). Run it in a desktop session, or convert on the console: bash scripts/convert.sh PROJECT.qpr" >&2
  exit 2
fi

bash "$repo/scripts/install-deps.sh" converter >&2
. "$repo/scripts/lib/quiet-build.sh"
quiet_build "$repo" qlviewer "the viewer"
exec "$repo/build/Utils/qlviewer/qlviewer" "$project"
