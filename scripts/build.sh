#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache when present). Under CI (CI=true) the
# build goes without debug information, which nobody reads there and which doubles the time, and
# is set for a cold build (below).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
options=()
if [ "${CI:-}" = true ]; then
  # A cold build on few cores: precompiled headers, -O1 for the programs (a third cheaper to
  # compile than -O2; the tests run as quickly, the tests' own code builds at -O0 anyway), and
  # GCC's memory collected less often (a tenth faster, a sixth more memory a compiler).
  options+=(-DQL_DEBUG_INFO=OFF -DQL_PCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
            "-DCMAKE_CXX_FLAGS=--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576")
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]+"${options[@]}"}" >/dev/null
cmake --build build
