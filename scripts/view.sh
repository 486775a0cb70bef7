#!/usr/bin/env bash
# Installs what the viewer needs and is missing, builds the viewer (only it) and opens a project
# in it: the sample project of examples/ when none is named (File > Open chooses another). Relative
# names are read from the folder the script is called from. It needs a display (X11 or Wayland).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 1 ]; then
  echo "usage: view.sh [project.qpr]" >&2
  exit 2
fi
project="$(realpath -m -- "${1:-$repo/examples/sample.qpr}")"

bash "$repo/scripts/install-deps.sh" converter >&2
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" --target qlviewer | sed '/^ninja: no work to do\.$/d' >&2
exec "$repo/build/Utils/qlviewer/qlviewer" "$project"
