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
# Then the edits, in the viewer itself (bench_viewer_tasks --show, on the same display) and in both
# peers, each in a fresh process driven by xdotool alike: EDITS (default 20) times a letter typed
# into the current entry's translation and committed, the program's own key moving to the next
# entry (the viewer: Return; Linguist: Ctrl+Return, "Done and Next", then Ctrl+Shift+J, "Next": its
# entries are done already, so that "Done and Next" alone stays; Lokalize: Page Down); then
# EDITS times its undo key, then EDITS times its redo key. A figure is the CPU the process used
# from the first key until it was idle again, by the keys sent (commit_ms: the letter and the
# commit; undo_ms, redo_ms). Linguist's Ctrl+Z undoes only the text of its open editor, not a
# committed entry: it has no undo or redo figure.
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

# launch COMMAND... FILE: starts the program; PID is its own process (dbus-run-session starts it as
# a child: the one whose window shows), WINDOW that window.
launch() {
  "$@" >/dev/null 2>&1 &
  PID=$!
  WINDOW=""
  local search="$PID"
  for _ in $(seq 600); do
    for child in $(pgrep -P "$PID" 2>/dev/null); do search="$search $child"; done
    for candidate in $search; do
      WINDOW=$(xdotool search --onlyvisible --pid "$candidate" 2>/dev/null | head -1 || true)
      if [ -n "$WINDOW" ]; then PID=$candidate; return 0; fi
    done
    sleep 0.1
  done
}

# keys_ms NAME FIGURE COUNT KEYS...: each of COUNT rounds sends KEYS (xdotool "type:TEXT", or keys
# apart by blanks); prints the CPU of the rounds by round, in milliseconds.
keys_ms() {
  local name=$1 figure=$2 count=$3 before after
  shift 3
  before=$(settle "$PID")
  for _ in $(seq "$count"); do
    for keys in "$@"; do
      case "$keys" in
        type:*) xdotool type --delay 30 "${keys#type:}" ;;
        *) xdotool key --delay 30 $keys ;;
      esac
    done
  done
  after=$(settle "$PID")
  printf '%s_%s_ms\t%s\t%.2f\tms\t%s\n' "$name" "$figure" "$ROWS" "$(echo "($after - $before) * 1000 / $count" | bc -l)" \
    "$( [ "$name" = viewer ] && echo '<=linguist' || echo peer)"
}

# edits NAME FILE PREPARE COMMIT UNDO REDO SAVED COMMAND...: PREPARE ("-", "key:KEYS" or
# "click:X,Y") puts the keys into the first entry's translation; UNDO and REDO "-" when the program
# has none. Ctrl+S then saves SAVED, and the standard error says how many of its translations
# hold an "x" (the generated ones hold none), which tells that the keys did what they are for.
edits() {
  local name=$1 file=$2 prepare=$3 commit=$4 undo=$5 redo=$6 saved=$7 count=${EDITS:-20}
  shift 7
  launch "$@" "$file"
  settle "$PID" >/dev/null
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  case "$prepare" in
    key:*) xdotool key "${prepare#key:}" ;;
    click:*) xdotool mousemove "$(echo "${prepare#click:}" | cut -d, -f1)" "$(echo "${prepare#click:}" | cut -d, -f2)" click 1 ;;
  esac
  keys_ms "$name" commit "$count" type:x "$commit"
  [ "$undo" = - ] || keys_ms "$name" undo "$count" "$undo"
  [ "$redo" = - ] || keys_ms "$name" redo "$count" "$redo"
  xdotool key ctrl+s
  settle "$PID" >/dev/null || true
  echo "$name: $(grep -c -E '(<lang id="de"[^>]*>|<translation[^>]*>)[^<]*x|^msgstr ".*x' "$saved" || true) translations with the letter after $count commits, undos and redos" >&2
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
}

# peer NAME FILE SORT_X SORT_Y CHANGE COMMAND...: CHANGE is "key:KEYS" or "click:X,Y:TEXT".
peer() {
  local name=$1 file=$2 sort_x=$3 sort_y=$4 change=$5
  shift 5
  launch "$@" "$file"
  local pid=$PID window=$WINDOW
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

for file in "$WORK/tasks_$ROWS.ts" "$WORK/tasks_$ROWS.po" "$WORK/tasks_$ROWS.qpr"; do cp "$file" "$file.orig"; done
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

# The edits, each program on a fresh copy of its file.
for file in "$WORK/tasks_$ROWS.ts" "$WORK/tasks_$ROWS.po" "$WORK/tasks_$ROWS.qpr"; do cp "$file.orig" "$file"; done
if [ -z "${ONLY_LOKALIZE:-}" ]; then
  VIEWER="${VIEWER:-$ROOT/build/bench/bench_viewer_tasks}"
  edits viewer "--show=$WORK/tasks_$ROWS.qpr" - Return ctrl+z ctrl+y "$WORK/tasks_$ROWS.qpr" "$VIEWER"
  # Linguist's first Ctrl+Return puts its editor's focus into the translation.
  edits linguist "$WORK/tasks_$ROWS.ts" key:ctrl+Return "ctrl+Return ctrl+shift+j" - - "$WORK/tasks_$ROWS.ts" /usr/lib/qt6/bin/linguist
fi
if command -v dbus-run-session >/dev/null; then
  edits lokalize "$WORK/tasks_$ROWS.po" click:400,240 Page_Down ctrl+z ctrl+shift+z "$WORK/tasks_$ROWS.po" dbus-run-session -- lokalize
else
  edits lokalize "$WORK/tasks_$ROWS.po" click:400,240 Page_Down ctrl+z ctrl+shift+z "$WORK/tasks_$ROWS.po" lokalize
fi
