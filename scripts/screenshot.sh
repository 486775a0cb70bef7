#!/usr/bin/env bash
# Runs the converter window under a virtual X display on a project and saves a PNG picture of
# the window once the conversion is done (the program grabs its own window).
#   scripts/screenshot.sh [project.qpr] [picture.png]
# Without a project a small one is written to a temporary folder. The build folder is build/
# unless QL_BUILD_DIR names another; the program is built there first.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QL_BUILD_DIR:-build}"
picture="$(realpath -m "${2:-qpr2q7p-window.png}")"
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (package xvfb)" >&2; exit 1; }

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j4 qpr2q7p >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -n "${1:-}" ]; then
  project="$(realpath "$1")"
else
  project="$work/Demo project.qpr"
  cat > "$project" <<'QPR'
<?xml version="1.0" encoding="UTF-8"?>
<document version="6.2.21">
  <lang id="de_DE"/>
  <lang id="fi_FI"/>
  <lang id="ja_JP"/>
  <excludednatives>
    <item>OK</item>
  </excludednatives>
</document>
QPR
fi
# The window asks before it overwrites an earlier result: convert a copy in the temporary folder.
if [ -e "$project.q7p" ]; then
  cp "$project" "$work/" && project="$work/$(basename "$project")"
fi

# A message box (a failed conversion) would wait for a user: give up after a minute.
QPR2Q7P_SCREENSHOT="$picture" timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$build/Utils/qpr2q7p/qpr2q7p" "$project"
echo "$picture"
