#!/usr/bin/env bash
# scripts/test-home.sh gives the command a home and XDG folders of its own, fresh and empty
# whatever the home it is started from holds (an input method's folder, a state folder with a
# debug log, options), keeps the command's writes out of that home, removes its folders after,
# and exits with the command's status.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
OLD="$WORK/old-home"
mkdir -p "$OLD/.config/ibus/bus" "$OLD/.config/quillory" "$OLD/.local/state/quillory"
echo left > "$OLD/.local/state/quillory/qpr2q7p_debug.log"
echo left > "$OLD/.config/quillory/settings"
before=$(cd "$OLD" && find . | sort)
failed=0
check() {  # name, expected status, script run inside
  local name="$1" expected="$2" script="$3"
  HOME="$OLD" XDG_CONFIG_HOME="$OLD/.config" XDG_STATE_HOME="$OLD/.local/state" XDG_RUNTIME_DIR="$WORK" \
    IBUS_ADDRESS=unix:path=/nonexistent DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    bash "$ROOT/scripts/test-home.sh" bash -c "$script" >"$WORK/out" 2>&1
  local status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAILED $name: status $status (expected $expected)"; cat "$WORK/out"; failed=1
  else
    echo "ok $name"
  fi
}
check fresh_and_empty 0 '
  set -e
  [ "$HOME" != "'"$OLD"'" ] && [ -d "$HOME" ]
  for d in "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"; do
    case "$d" in "$HOME"/*) ;; *) exit 11;; esac
    [ -d "$d" ] && [ -z "$(ls -A "$d")" ] || exit 12
  done
  [ ! -e "$XDG_CONFIG_HOME/ibus" ] || exit 13
  [ "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700 ] || exit 14
  [ -z "${IBUS_ADDRESS+set}" ] && [ -z "${DBUS_SESSION_BUS_ADDRESS+set}" ] || exit 15
  echo "$HOME" > '"$WORK"'/home-was'
check writes_stay_inside 0 'mkdir -p "$XDG_CONFIG_HOME/ibus/bus" "$XDG_STATE_HOME/quillory" && echo new > "$HOME/.config/quillory.qlo"'
check status_passes_through 77 'exit 77'
check failure_passes_through 3 'exit 3'
after=$(cd "$OLD" && find . | sort)
if [ "$before" != "$after" ]; then echo "FAILED the home it was started from changed"; failed=1; fi
if [ -e "$(cat "$WORK/home-was" 2>/dev/null)" ]; then echo "FAILED the fresh home is left behind"; failed=1; fi
exit $failed
