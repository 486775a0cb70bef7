#!/usr/bin/env bash
# Installs what is missing, builds everything and converts a project (the sample one by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ ! -x build/Utils/qpr2q7p/qpr2q7p ]; then
  echo "The converter (qpr2q7p) is not built yet: this build holds the core library only."
  echo "Everything else built; run scripts/test.sh for the tests."
  exit 0
fi
project="${1:-examples/sample.qpr}"
build/Utils/qpr2q7p/qpr2q7p "$project"
