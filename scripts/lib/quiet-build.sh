# Sourced by convert.sh and view.sh: builds one program of the project into build/, saying one
# line on the standard error when there is something to build and nothing when it is up to date.
# The build's own lines go to build/<target>-build.log; when it fails, its end is shown.
#   quiet_build REPO TARGET WHAT
quiet_build() {
  local repo="$1" target="$2" what="$3"
  local build="$repo/build"
  # Configuring once is enough: the build configures again by itself when a CMake file changes.
  if [ ! -f "$build/build.ninja" ]; then
    mkdir -p "$build"
    if ! cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1; then
      echo "Configuring the build failed (see $build/configure.log):" >&2
      tail -n 20 "$build/configure.log" >&2
      return 1
    fi
  fi
  local log="$build/$target-build.log" said=0 line status
  : >"$log"
  set +o pipefail
  cmake --build "$build" --target "$target" 2>&1 | {
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      case "$line" in
        *"Re-checking globbed directories"* | "ninja: no work to do.") ;;
        *)
          if [ "$said" = 0 ]; then
            echo "Building $what (the first time takes a few minutes; its log: $log)..." >&2
            said=1
          fi
          ;;
      esac
    done
  }
  status=${PIPESTATUS[0]}
  set -o pipefail
  if [ "$status" != 0 ]; then
    echo "Building $what failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    return "$status"
  fi
}
