#!/usr/bin/env bash
# Installs what the converter needs and is missing, builds the converter (only it) and converts
# projects: the sample project of examples/ when none is named. Relative names are read from the folder the script is called
# from. Without a display the converter runs on the console; with one it opens its window.
# The exit status is the converter's (see its --help). The standard output holds only the
# converter's own lines: installing and building report on the standard error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

arguments=()
projects=()
options_ended=0
for argument in "$@"; do
  if [ "$options_ended" = 0 ] && [ "$argument" = "--" ]; then
    options_ended=1
    arguments+=("$argument")
  elif [ "$options_ended" = 0 ] && [ "${argument:0:1}" = "-" ] && [ "$argument" != "-" ]; then
    arguments+=("$argument")
  else
    full="$(realpath -m -- "$argument")"
    arguments+=("$full")
    projects+=("$full")
  fi
done
if [ $# -eq 0 ]; then
  arguments=("$repo/examples/sample.qpr")
  projects=("$repo/examples/sample.qpr")
fi

bash "$repo/scripts/install-deps.sh" converter >&2
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Nothing at all when the program is up to date.
cmake --build "$repo/build" --target qpr2q7p | sed '/^ninja: no work to do\.$/d' >&2

marker="$(mktemp)"
trap 'rm -f "$marker"' EXIT
status=0
"$repo/build/Utils/qpr2q7p/qpr2q7p" "${arguments[@]}" || status=$?
# Only files this run wrote.
for project in "${projects[@]+"${projects[@]}"}"; do
  if [ -f "$project.q7p" ] && [ "$project.q7p" -nt "$marker" ]; then
    echo "New project file: $project.q7p"
  fi
done
exit "$status"
