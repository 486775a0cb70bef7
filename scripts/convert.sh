#!/usr/bin/env bash
# Installs what is missing, builds everything and converts a project (the sample project by default).
# Without a display the converter runs on the console; with one it opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
project="${1:-examples/sample.qpr}"
build/Utils/qpr2q7p/qpr2q7p "$project"
echo "New project file: ${project}.q7p"
