#!/usr/bin/env bash
# An independent peer for the layout of Windows dialogs: lets Wine's dialog manager lay out
# dialogs under a private Xvfb server and compares every control's rectangle with the one the
# layout editor gives it, twice: at the editor's own dialog base units (measured from the
# dialog's font as the editor measures it) and at the base units Wine measured. The dialogs are
# the windres fixture dialogs (platform/tests/data/pe/make_dialog_fixtures.sh, built into a small
# Windows program with MinGW-w64) and every dialog of the Windows binaries named on the command
# line, by default ten of Wine's own (the wine64 package's x86_64-windows folder). Prints each
# dialog's base units as Wine and as the editor measure them, the controls more than 1 pixel off
# (every control with DIALOG_PEER_VERBOSE=1) and the counts; fails when a control is more than 1
# pixel off at either scale, but for the differences the comparison knows and explains.
# Not run by CI; Wine comes from `install-deps.sh wine`.
# Usage: dialog-peer.sh [BUILD_DIR [BINARY...]]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
WINE_BINARIES="/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
if [ $# -gt 0 ]; then
  BINARIES=("$@")
else
  BINARIES=()
  for name in comctl32.dll comdlg32.dll cryptui.dll oledlg.dll shell32.dll notepad.exe regedit.exe taskmgr.exe \
    winecfg.exe wordpad.exe; do
    BINARIES+=("$WINE_BINARIES/$name")
  done
fi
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
# Wine's own fonts (fonts-wine), where Wine looks for the fonts of Windows: Debian's Wine does
# not read its fonts folder by itself, and without them every dialog font, "MS Shell Dlg" too,
# would be whatever fontconfig offers for it.
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
else
  echo "Wine's own fonts are missing (fonts-wine): Wine lays the dialogs out on fontconfig's faces" >&2
fi
EDITOR="$BUILD/Utils/qpr2q7p/ui/ql_dialog_rects"

# One binary: Wine's layout of its dialogs ($1 = the Windows program's arguments), then the
# editor's at Wine's base units and at its own, into $T/$2.{wine,forced,own}.txt.
compare_set() {
  local binary="$1" out="$2"
  shift 2
  wine "$T/dialog_rects.exe" "$@" 2>/dev/null | tr -d '\r' > "$out.wine.txt" || true
  local args=()
  while read -r word dialog; do
    [ "$word" = dialog ] || continue
    read -r _ bx by
    args+=("$dialog" "$bx" "$by")
  done < <(grep -E '^dialog [^ ]+$|^base ' "$out.wine.txt")
  : > "$out.forced.txt"
  : > "$out.own.txt"
  [ ${#args[@]} -gt 0 ] || return 0
  QT_QPA_PLATFORM=xcb "$EDITOR" "$binary" "${args[@]}" > "$out.forced.txt" 2>/dev/null || true
  QT_QPA_PLATFORM=xcb "$EDITOR" --own "$binary" "${args[@]}" > "$out.own.txt" 2>/dev/null || true
}

SETS=()
compare_set "$ROOT/platform/tests/data/pe/dialogs32.exe" "$T/fixtures" 100 101 102 103
SETS+=("fixtures=$T/fixtures")
for binary in "${BINARIES[@]}"; do
  name="$(basename "$binary")"
  compare_set "$binary" "$T/$name" -m "Z:${binary//\//\\}" -a
  SETS+=("$name=$T/$name")
done

/usr/bin/python3 - "${SETS[@]}" <<'PY'
import os
import sys

verbose = os.environ.get('DIALOG_PEER_VERBOSE') == '1'

def read(path, has_id, notes=None):
    dialogs, units, name = {}, {}, None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == 'dialog' and len(f) == 2:
            name = f[1]
            dialogs[name] = []
        elif f[0] == 'dialog':
            if notes is not None:
                notes.append(line.strip())
            name = None
        elif f[0] in ('base', 'units') and name is not None:
            units[name] = (int(f[1]), int(f[2]))
        elif f[0] == 'control' and name is not None:
            if has_id:
                dialogs[name].append((tuple(map(int, f[2:6])), tuple(map(int, f[6:10])), f[1]))
            else:
                dialogs[name].append((tuple(map(int, f[1:5])), tuple(map(int, f[5:9])), f[9]))
    return dialogs, units

# Where the layout editor deliberately differs from the dialog manager, with the reason: by class,
# or by class and the shape of the difference.
KNOWN = {
    'TRadIconPicture': 'an icon static is shown 20 pixels square; the dialog manager sizes it to its icon',
    'TRadBitmapPicture': 'a bitmap static is shown 20 pixels square; the dialog manager sizes it to its bitmap',
    'TRadUpDown': 'the dialog manager fits an up-down control to its buddy; the editor keeps its size',
}

def near(a, b):
    return abs(a - b) <= 1

def known(cls, wine, editor):
    if cls in KNOWN:
        return KNOWN[cls]
    x, y, w, h = wine
    ex, ey, ew, eh = editor
    if cls == 'TRadListBox' and near(x, ex) and near(y, ey) and near(w, ew) and h < eh:
        return ('the dialog manager shrinks a list box to whole items (owner-drawn ones by the height their '
                'owner gives); the editor keeps the height of the template')
    if cls == 'TRadFramePicture' and near(x, ex) and near(y, ey) and near(w, ew + 2) and h == 2:
        return ("Wine's static control makes an etched line a static edge, 2 pixels longer than its "
                'template; the editor keeps the rectangle of the template')
    return None

def compare(wine, editor, dialog, scale, totals):
    mine = list(editor[0].get(dialog, []))
    for units, rect, ident in wine[0][dialog]:
        match = next((m for m in mine if m[0] == units), None)
        if match is None:
            print(f'  {dialog} id {ident} {units}: not in the editor ({scale})')
            totals['off'] += 1
            continue
        mine.remove(match)
        diff = max(abs(a - b) for a, b in zip(rect, match[1]))
        totals['count'] += 1
        mark = ''
        reason = known(match[2], rect, match[1]) if diff > 1 else None
        if reason:
            totals['known'] += 1
            mark = f'   (known: {reason})'
        elif diff > 1:
            totals['off'] += 1
            mark = '   <-- off'
        else:
            totals['within'] += 1
        if verbose or diff > 1:
            print(f'  {dialog} id {ident:>5} {match[2]:<22} {scale:<6} wine {rect}  editor {match[1]}  {diff}{mark}')

failed = False
grand = {'own': dict(count=0, within=0, known=0, off=0), 'wine': dict(count=0, within=0, known=0, off=0)}
binaries_total = {'dialogs': 0, 'controls': 0}
for item in sys.argv[1:]:
    label, base = item.split('=', 1)
    notes = []
    wine = read(base + '.wine.txt', True, notes)
    forced = read(base + '.forced.txt', False)
    own = read(base + '.own.txt', False)
    totals = {'own': dict(count=0, within=0, known=0, off=0), 'wine': dict(count=0, within=0, known=0, off=0)}
    print(f'{label}: {len(wine[0])} dialogs')
    for note in notes:
        print(f' wine: {note} (not compared)')
    for dialog in sorted(wine[0], key=lambda d: (len(d), d)):
        print(f' dialog {dialog}: {len(wine[0][dialog])} controls; base units wine {wine[1].get(dialog)}, '
              f'editor {own[1].get(dialog)}')
        compare(wine, own, dialog, 'own', totals['own'])
        compare(wine, forced, dialog, 'wine', totals['wine'])
    for scale, name in (('own', "the editor's own units"), ('wine', "Wine's units")):
        t = totals[scale]
        print(f'{label} at {name}: {t["count"]} controls compared, {t["within"]} within 1 pixel, '
              f'{t["known"]} known differences, {t["off"]} more than 1 pixel off')
        failed |= t['off'] > 0
        if label != 'fixtures':
            for key in t:
                grand[scale][key] += t[key]
    if label != 'fixtures':
        binaries_total['dialogs'] += len(wine[0])
if len(sys.argv) > 2:
    print(f'all binaries: {binaries_total["dialogs"]} dialogs')
    for scale, name in (('own', "the editor's own units"), ('wine', "Wine's units")):
        t = grand[scale]
        print(f'all binaries at {name}: {t["count"]} controls compared, {t["within"]} within 1 pixel, '
              f'{t["known"]} known differences, {t["off"]} more than 1 pixel off')
sys.exit(1 if failed else 0)
PY
