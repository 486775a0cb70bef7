# Sourced by the screenshot scripts: starts a private Xvfb server (screen size in $1, default
# 1024x768x24), exports DISPLAY and stops it when the script ends. It sets the EXIT trap; a
# script's own clean-up goes in XVFB_CLEANUP, which the trap runs.
# The server picks a display no other server holds and names it once it accepts clients
# (-displayfd), so scripts and tests running side by side never meet; it does not reset when a
# client leaves (-noreset), which would drop a client connecting at that moment.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/install-deps.sh" >&2; exit 1; }
  local named
  named="$(mktemp)"
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$named" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true; ${XVFB_CLEANUP:-true}' EXIT
  local waited=0
  until [ "$(wc -l <"$named")" -ge 1 ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      rm -f "$named"
      echo "Xvfb stopped before it named a display" >&2
      exit 1
    fi
    if [ "$waited" -ge 600 ]; then
      rm -f "$named"
      echo "Xvfb named no display within 60 s" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -n 1 "$named")"
  rm -f "$named"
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
