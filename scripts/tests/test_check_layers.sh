#!/usr/bin/env bash
# The layer check on a tree of two libraries, low below high, with a table of its own; and on a
# tree of the memory, its database access and a target under the project's own table
# (scripts/layers.txt). It passes on each tree as it is and fails, naming the fault, on each change
# that breaks the layering.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
CHECK="$HERE/../check-layers.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# name | change made in the tree | what the check must print (empty: it passes)
CASES=(
  "as_it_is||"
  "upward_include|echo '#include \"high/high.h\"' >> low/low.cpp|low/low.cpp:4: includes high/high.h of lib_high, a library above lib_low"
  "upward_include_in_a_test|mkdir low/tests && echo '#include \"high/high.h\"' > low/tests/test_low.cpp|low/tests/test_low.cpp:1: includes high/high.h of lib_high"
  "include_without_link|sed -i '/target_link_libraries/d' high/CMakeLists.txt|high/high.h:2: includes low/low.h of lib_low, which lib_high does not link"
  "upward_link|echo 'target_link_libraries(lib_low PUBLIC lib_high)' >> low/CMakeLists.txt|CMake: lib_low links lib_high, a library above or beside lib_low"
  "link_by_archive_file|sed -i 's/PUBLIC lib_low/PRIVATE \$<TARGET_FILE:lib_low>/' high/CMakeLists.txt|"
  "upward_link_by_archive_file|echo 'target_link_libraries(lib_low PRIVATE \$<TARGET_FILE:lib_high>)' >> low/CMakeLists.txt|CMake: lib_low links lib_high, a library above or beside lib_low"
  "library_not_in_the_table|mkdir extra && echo 'add_library(lib_extra STATIC x.cpp)' > extra/CMakeLists.txt|extra/CMakeLists.txt: library lib_extra is not in the layer table"
  "folder_not_in_the_table|mkdir extra && echo 'int X();' > extra/x.h|extra/x.h: its folder is not in the layer table"
)

# The same under the project's table: a target uses the database access, never the memory.
MEMORY_CASES=(
  "target_on_the_database_access||"
  "target_links_the_memory|echo 'target_link_libraries(ql_targets_dnjd PUBLIC ql_tm)' >> targets/dotnet-java-data/CMakeLists.txt|CMake: ql_targets_dnjd links ql_tm, a library above or beside ql_targets_dnjd"
  "target_includes_the_memory|sed -i '1i #include \"tm/tm_memory.h\"' targets/dotnet-java-data/database_target.cpp|targets/dotnet-java-data/database_target.cpp:1: includes tm/tm_memory.h of ql_tm, a library above ql_targets_dnjd"
  "target_test_includes_the_memory|mkdir targets/dotnet-java-data/tests && echo '#include \"tm/tm_memory.h\"' > targets/dotnet-java-data/tests/test_scan.cpp|targets/dotnet-java-data/tests/test_scan.cpp:1: includes tm/tm_memory.h of ql_tm, a library above ql_targets_dnjd"
)

failures=0
# check FIXTURE TABLE ROW...: each row's change made in a copy of FIXTURE, checked under TABLE.
check() {
  local fixture=$1 table=$2 row name change expected tree output status
  shift 2
  for row in "$@"; do
    IFS='|' read -r name change expected <<<"$row"
    tree="$WORK/$name"
    cp -r "$fixture" "$tree"
    (cd "$tree" && eval "$change")
    output="$(bash "$CHECK" "$tree" "${table:-$tree/layers.txt}" 2>&1)"
    status=$?
    if [[ -z "$expected" ]]; then
      if [[ $status -ne 0 ]]; then echo "FAIL $name: the check failed: $output"; failures=$((failures + 1))
      else echo "ok   $name"; fi
    elif [[ $status -eq 0 ]]; then
      echo "FAIL $name: the check passed"; failures=$((failures + 1))
    elif [[ "$output" != *"$expected"* ]]; then
      echo "FAIL $name: expected '$expected' in: $output"; failures=$((failures + 1))
    else
      echo "ok   $name"
    fi
  done
}
check "$HERE/layers" "" "${CASES[@]}"
check "$HERE/memory" "$HERE/../layers.txt" "${MEMORY_CASES[@]}"
exit $((failures > 0))
