#!/usr/bin/env bash
# An independent peer for the layout of Windows dialogs: builds the windres fixture dialogs
# (platform/tests/data/pe/make_dialog_fixtures.sh) into a small Windows program with MinGW-w64,
# lets Wine's dialog manager lay them out under a private Xvfb server, and compares every
# control's rectangle with the one the layout editor gives it at the same scale (the dialog base
# units Wine measured). Prints the base units of each dialog's font as Wine and as the editor
# measure them, one line per control and the largest difference; fails when a control is more
# than 1 pixel off. Not run by CI; Wine comes from `install-deps.sh wine`.
# Usage: dialog-peer.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
command -v wine >/dev/null || { echo "Wine is missing: bash scripts/install-deps.sh wine" >&2; exit 1; }

source "$ROOT/scripts/lib/xvfb.sh"
T="$(mktemp -d)"
peer_cleanup() {
  WINEPREFIX="$T/wine" wineserver -k 2>/dev/null || true
  rm -rf "$T"
}
XVFB_CLEANUP=peer_cleanup

# The fixture's resource script, as its maker writes it.
awk '/<<.RC.$/ {on = 1; next} /^RC$/ {on = 0} on' "$ROOT/platform/tests/data/pe/make_dialog_fixtures.sh" > "$T/dialogs.rc"
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && x86_64-w64-mingw32-windres --preprocessor="$T/pp.sh" dialogs.rc -O coff -o dialogs.o)
x86_64-w64-mingw32-gcc -O2 -mconsole "$ROOT/scripts/dialog-peer/dialog_rects.c" "$T/dialogs.o" -lcomctl32 \
  -o "$T/dialog_rects.exe"
ninja -C "$BUILD" -j3 ql_dialog_rects >&2

start_xvfb
export WINEPREFIX="$T/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
DIALOGS=(100 101 102 103)
wine "$T/dialog_rects.exe" "${DIALOGS[@]}" 2>/dev/null | tr -d '\r' > "$T/wine.txt"

# The editor at Wine's scale: each dialog with the base units Wine reported for it.
ARGS=()
while read -r word dialog; do
  [ "$word" = dialog ] || continue
  read -r _ bx by
  ARGS+=("$dialog" "$bx" "$by")
done < <(grep -E '^(dialog|base) ' "$T/wine.txt")
QT_QPA_PLATFORM=xcb "$BUILD/Utils/qpr2q7p/ui/ql_dialog_rects" "$ROOT/platform/tests/data/pe/dialogs32.exe" \
  "${ARGS[@]}" > "$T/editor.txt"

/usr/bin/python3 - "$T/wine.txt" "$T/editor.txt" <<'PY'
import sys

def read(path, has_id):
    dialogs, units, current = {}, {}, None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == 'dialog':
            current = dialogs.setdefault(f[1], [])
            name = f[1]
        elif f[0] in ('base', 'units') and current is not None:
            units[name] = (int(f[1]), int(f[2]))
        elif f[0] == 'control' and current is not None:
            if has_id:
                current.append((tuple(map(int, f[2:6])), tuple(map(int, f[6:10])), f[1]))
            else:
                current.append((tuple(map(int, f[1:5])), tuple(map(int, f[5:9])), f[9]))
    return dialogs, units

# Where the layout editor deliberately differs from the dialog manager, with the reason.
KNOWN = {
    'TRadIconPicture': 'a picture static without its picture is shown 20 pixels square',
    'TRadBitmapPicture': 'a picture static without its picture is shown 20 pixels square',
    'TRadUpDown': 'the dialog manager fits an up-down control to its buddy; the editor keeps its size',
}

(wine, wine_units), (editor, editor_units) = read(sys.argv[1], True), read(sys.argv[2], False)
worst, count, off, known = 0, 0, 0, 0
for dialog, controls in sorted(wine.items()):
    mine = list(editor.get(dialog, []))
    print(f'dialog {dialog}: {len(controls)} controls; base units wine {wine_units.get(dialog)}, '
          f'editor {editor_units.get(dialog)}')
    for units, rect, ident in controls:
        match = next((m for m in mine if m[0] == units), None)
        if match is None:
            print(f'  id {ident} {units}: not in the editor')
            off += 1
            continue
        mine.remove(match)
        diff = max(abs(a - b) for a, b in zip(rect, match[1]))
        count += 1
        mark = ''
        if diff > 1 and match[2] in KNOWN:
            known += 1
            mark = f'   (known: {KNOWN[match[2]]})'
        elif diff > 1:
            off += 1
            mark = '   <-- off'
        else:
            worst = max(worst, diff)
        print(f'  id {ident:>5} {match[2]:<22} wine {rect}  editor {match[1]}  {diff}{mark}')
print(f'{count} controls compared: {count - off - known} within {worst} pixel(s), {known} known differences, '
      f'{off} more than 1 pixel off')
sys.exit(1 if off else 0)
PY
