#!/usr/bin/env bash
# The peers of the viewer's open, sort and save on the rows bench_viewer_tasks writes for them (run
# that first with the same --work folder): Qt Linguist on the ".ts" file (one context a row) and
# Lokalize on the ".po" file, under a private Xvfb server at their first windows' own layout. A
# figure is the CPU time of the peer's process (user and system, /proc): from its start until it
# has been idle for two seconds with its window shown (open); a click on a column's header until
# idle again (sort: Linguist's context list, Lokalize's target column, every row); Ctrl+S after one
# change (Linguist: Ctrl+Return marks the first entry; Lokalize: a letter typed into its target)
# until idle again (save, counted only when the file changed); ten Down keys in the list the click
# focused, until idle again, a tenth of it (key). One line per figure, tab-separated
# as bench_viewer_tasks prints them. Not run by the tests; the peers come from Debian
# (`scripts/install-deps.sh peers`).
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

# peer NAME FILE SORT_X SORT_Y CHANGE COMMAND...: CHANGE is "key:KEYS" or "click:X,Y:TEXT".
peer() {
  local name=$1 file=$2 sort_x=$3 sort_y=$4 change=$5
  shift 5
  "$@" "$file" >/dev/null 2>&1 &
  local pid=$! window=""
  # The peer's own process (dbus-run-session starts it as a child): the one whose window shows.
  local search="$pid"
  for _ in $(seq 600); do
    for child in $(pgrep -P "$pid" 2>/dev/null); do search="$search $child"; done
    for candidate in $search; do
      window=$(xdotool search --onlyvisible --pid "$candidate" 2>/dev/null | head -1 || true)
      if [ -n "$window" ]; then pid=$candidate; break 2; fi
    done
    sleep 0.1
  done
  local opened sorted stepped changed saved before
  opened=$(settle "$pid")
  printf '%s_open_s\t%s\t%s\ts\tpeer\n' "$name" "$ROWS" "$opened"
  xdotool mousemove "$sort_x" "$sort_y" click 1
  sorted=$(settle "$pid")
  printf '%s_sort_s\t%s\t%s\ts\tpeer\n' "$name" "$ROWS" "$(echo "$sorted - $opened" | bc -l)"
  # Ten times Down in the list the click left the focus in (Linguist's contexts, Lokalize's
  # entries), each showing the next item's text.
  xdotool key --delay 100 Down Down Down Down Down Down Down Down Down Down
  stepped=$(settle "$pid")
  printf '%s_key_ms\t%s\t%s\tms\tpeer\n' "$name" "$ROWS" "$(echo "($stepped - $sorted) * 100" | bc -l)"
  sorted=$stepped
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  case "$change" in
    key:*) xdotool key "${change#key:}" ;;
    click:*)
      local at="${change#click:}"
      xdotool mousemove "${at%%,*}" "$(echo "$at" | cut -d, -f2 | cut -d: -f1)" click 1
      xdotool type --delay 50 "${at##*:}"
      ;;
  esac
  changed=$(settle "$pid")
  before=$(stat -c %Y.%s "$file")
  xdotool key ctrl+s
  saved=$(settle "$pid")
  if [ "$(stat -c %Y.%s "$file")" = "$before" ] && cmp -s "$file" "$file.orig" 2>/dev/null; then
    printf '%s_save_s\t%s\t-\ts\tpeer (nothing written)\n' "$name" "$ROWS"
  else
    printf '%s_save_s\t%s\t%s\ts\tpeer\n' "$name" "$ROWS" "$(echo "$saved - $changed" | bc -l)"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for file in "$WORK/tasks_$ROWS.ts" "$WORK/tasks_$ROWS.po"; do cp "$file" "$file.orig"; done
# Lokalize asks for the translator's name before it opens a file, and the language translated into.
mkdir -p "$XDG_CONFIG_HOME"
printf '[Identity]\nauthorName=Bench\nauthorEmail=bench@example.org\nDefaultLangCode=de\n' >"$XDG_CONFIG_HOME/lokalizerc"
[ -z "${ONLY_LOKALIZE:-}" ] && peer linguist "$WORK/tasks_$ROWS.ts" 55 87 key:ctrl+Return /usr/lib/qt6/bin/linguist
# Lokalize stays up only inside a session bus.
if command -v dbus-run-session >/dev/null; then
  peer lokalize "$WORK/tasks_$ROWS.po" 160 147 click:400,240:x dbus-run-session -- lokalize
else
  peer lokalize "$WORK/tasks_$ROWS.po" 160 147 click:400,240:x lokalize
fi
