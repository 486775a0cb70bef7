#!/usr/bin/env bash
# Sweeps every assembly with ".resources" streams under the given folders (default Mono's
# /usr/lib/mono/4.5, gac and xbuild and /usr/lib/cli, a file reached twice counted once; the
# reference assemblies of the *-api folders hold none) through the .NET
# assembly target: scan, every row translated, satellite built; the runtime reads the assembly and
# the satellite back (tests/data/net/ListResources.cs). Prints a line per assembly (streams,
# entries, rows, differences) and the differences by kind; each difference is also a test failure
# in the output. Uses the build in build/ (BUILD overrides); may run minutes.
# Usage: net-assembly-sweep.sh [FOLDER...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(/usr/lib/mono/4.5 /usr/lib/mono/gac /usr/lib/mono/xbuild /usr/lib/cli)
ninja -C "$BUILD" -j "${QL_JOBS:-4}" ql_targets_dnjd_tests >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
corpus="$(IFS=:; echo "${folders[*]}")"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
  HOME="$home" QT_QPA_PLATFORM=offscreen QL_NET_SWEEP_CORPUS="$corpus" \
  "$BUILD/targets/dotnet-java-data/ql_targets_dnjd_tests" \
  --gtest_filter='NetAssemblySweep.MonosAssembliesReadAndBuiltAsTheRuntimeReadsThem'
