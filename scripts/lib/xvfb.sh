# Sourced by the screenshot scripts: starts a private Xvfb server on the first free display from
# 90 on (screen size in $1, default 1024x768x24), exports DISPLAY and stops it when the script
# ends. It sets the EXIT trap; a script's own clean-up goes in XVFB_CLEANUP, which the trap runs.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/install-deps.sh" >&2; exit 1; }
  local number=90
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
    number=$((number + 1))
  done
  Xvfb ":${number}" -screen 0 "${1:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true; ${XVFB_CLEANUP:-true}' EXIT
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${number}" ] && break
    sleep 0.1
  done
  export DISPLAY=":${number}"
}

# Builds a screenshot program ($1) in $BUILD with the build's own job count.
build_shots() {
  ninja -C "$BUILD" "$1" >&2
}

# Copies the example projects into a private folder, $WORK, removed when the script ends: the
# programs read (and may validate) the copies, so nothing beside the examples changes.
copy_examples() {
  WORK="$(mktemp -d)"
  XVFB_CLEANUP="rm -rf $WORK"
  cp -r "$ROOT/examples/." "$WORK/"
}
