#!/usr/bin/env bash
# Scans every Windows module of Wine's folder through the binary target, pseudo-translates every
# row, builds the localized copy, and compares both with pefile (targets/windows/tests/data/
# pe_corpus_compare.py). Prints a table of files, resources, rows and differences, then the
# differences by kind. Takes minutes; not part of the suite.
#   scripts/pe-corpus-sweep.sh [build folder] [table file] [interface languages]
# The languages (default "C ja_JP.UTF-8 ru_RU.UTF-8") each run the whole folder: the scan reads
# each resource's copy in the user's interface language where the module has one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
table=${2:-$(mktemp /tmp/pe-corpus.XXXXXX)}
langs=${3:-C ja_JP.UTF-8 ru_RU.UTF-8}
: >"$table"
ninja -C "$build" -j4 ql_targets_windows_tests >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for lang in $langs; do
  part=$(mktemp)
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
    HOME="$home" QT_QPA_PLATFORM=offscreen QL_PE_CORPUS=all QL_PE_CORPUS_LANG="$lang" QL_PE_CORPUS_TABLE="$part" \
    "$build/targets/windows/ql_targets_windows_tests" --gtest_filter='PeCorpusSweep.*' --gtest_brief=1 >/dev/null || true
  cat "$part" >>"$table"
  rm -f "$part"
done
# Resources: every language version pefile lists; texts: those of dialogs, menus, string and
# message tables and version information compared with pefile's; translated: those found
# translated in the built copy.
printf '%-28s %10s %8s %8s %10s %6s\n' file resources rows texts translated diffs
awk '$1 == "file" { printf "%-28s %10s %8s %8s %10s %6s\n", $2, $3, $4, $5, $6, $7
                    f++; r += $3; w += $4; t += $5; b += $6; d += $7 }
     END { printf "%-28s %10s %8s %8s %10s %6s\n", "total " f " files", r, w, t, b, d }' "$table"
echo
echo "differences by kind:"
awk '$1 == "diff" { n[$2]++ } END { for (k in n) printf "  %-20s %d\n", k, n[k] }' "$table" | sort
echo "table: $table"
