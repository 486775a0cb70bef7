#!/usr/bin/env bash
# Runs the converter window under a virtual X display on a project and saves a PNG picture of
# the window once the conversion is done (the program grabs its own window).
#   scripts/screenshot.sh [project.qpr] [picture.png]
# Without a project the sample project of examples/ is converted, and the picture goes to
# docs/screenshot.png. The project is converted as a copy in a temporary folder, so neither the
# repository nor an earlier ".q7p" beside the project is touched. The build folder is build/
# unless QL_BUILD_DIR names another; the program is built there first.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QL_BUILD_DIR:-build}"
project="$(realpath "${1:-examples/sample.qpr}")"
picture="$(realpath -m "${2:-docs/screenshot.png}")"
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (package xvfb)" >&2; exit 1; }
[ -f "$project" ] || { echo "No such project file: $project" >&2; exit 1; }

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j4 qpr2q7p >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Converting reads only the old project file; its copy goes into a folder named like the
# project's own, so the log shows a familiar path, and no earlier result there asks a question.
copy="$work/$(basename "$(dirname "$project")")"
mkdir -p "$copy"
cp "$project" "$copy/"
rm -f "$copy/$(basename "$project").q7p"
mkdir -p "$(dirname "$picture")"

# A message box (a failed conversion) would wait for a user: give up after a minute. The server
# does not reset when a client leaves (a reset drops a client connecting at that moment).
QPR2Q7P_SCREENSHOT="$picture" timeout 60 xvfb-run -a -s "-noreset -screen 0 1024x768x24" \
  "$build/Utils/qpr2q7p/qpr2q7p" "$copy/$(basename "$project")"
echo "$picture"
