#!/usr/bin/env bash
# The peers of the viewer's open and save on the rows bench_viewer_tasks writes for them (run that
# first with the same --work folder): Qt Linguist on the ".ts" file and Lokalize on the ".po" file,
# each under a private Xvfb server. A figure is the CPU time of the peer's process (user and
# system, /proc) from its start until it has been idle for two seconds with its window shown
# (open), and from Ctrl+S until idle again (save), so the same measure as the viewer's. One line
# per figure, tab-separated as bench_viewer_tasks prints them. Not run by the tests; the peers come
# from Debian (linguist-qt6, lokalize).
#   bench/viewer_peers.sh WORK_FOLDER [ROWS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WORK="$(realpath "$1")"
ROWS="${2:-200000}"
source "$ROOT/scripts/lib/xvfb.sh"
start_xvfb 1280x800x24
export HOME="$WORK/peer-home" XDG_CONFIG_HOME="$WORK/peer-home/.config" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME"
TICK=$(getconf CLK_TCK)

cpu() { awk -v t="$TICK" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$1/stat"; }
# Waits until the process used no CPU for two seconds in a row; prints its CPU seconds then.
settle() {
  local pid=$1 last now still=0
  last=$(cpu "$pid")
  while [ $still -lt 4 ]; do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || return 1
    now=$(cpu "$pid")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
  done
  echo "$last"
}

peer() {
  local name=$1 file=$2
  shift 2
  "$@" "$file" >/dev/null 2>&1 &
  local pid=$! window=""
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  local opened saved
  opened=$(settle "$pid")
  printf '%s_open_s\t%s\t%s\ts\tpeer\n' "$name" "$ROWS" "$opened"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key ctrl+s
  saved=$(settle "$pid")
  printf '%s_save_s\t%s\t%s\ts\tpeer\n' "$name" "$ROWS" "$(echo "$saved - $opened" | bc -l)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

peer linguist "$WORK/tasks_$ROWS.ts" /usr/lib/qt6/bin/linguist
# Lokalize stays up only inside a session bus.
if command -v dbus-run-session >/dev/null; then
  peer lokalize "$WORK/tasks_$ROWS.po" dbus-run-session -- lokalize
else
  peer lokalize "$WORK/tasks_$ROWS.po" lokalize
fi
