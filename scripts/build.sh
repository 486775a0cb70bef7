#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache when present). Under CI (CI=true) the
# build goes without debug information, which nobody reads there and which doubles the time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
options=()
if [ "${CI:-}" = true ]; then options+=(-DQL_DEBUG_INFO=OFF); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]+"${options[@]}"}" >/dev/null
cmake --build build
