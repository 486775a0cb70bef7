#!/usr/bin/env bash
# An independent peer for the layout of Windows dialogs: lets Wine's dialog manager lay out
# dialogs under a private Xvfb server and compares every control's rectangle with the one the
# layout editor gives it, twice: at the editor's own dialog base units (measured from the
# dialog's font as the editor measures it) and at the base units Wine measured; and, at Wine's
# units, where each static text's drawn ink starts and how wide it is (the text drawn by its own
# window in Wine, by itself in the editor), and, at the editor's units, the rows its ink spans.
# The dialogs are the windres fixture dialogs (platform/tests/data/pe/make_dialog_fixtures.sh,
# built into a small Windows program with MinGW-w64; make_layout_fixtures.sh's layout64.exe, made
# afresh) and every dialog of the Windows binaries named on the command
# line, by default ten of Wine's own (the wine64 package's x86_64-windows folder). Prints each
# dialog's base units as Wine and as the editor measure them and the face Wine's font came out
# as, the controls more than 1 pixel off and the texts whose ink is (every control with
# DIALOG_PEER_VERBOSE=1) and the counts: exact, within 1 pixel, explained, unexplained; fails
# when a control is more than 1 pixel off at either scale, but for the differences the
# comparison knows and explains. QL_DIALOG_PICTURES=FOLDER keeps each dialog's client area as Wine
# draws it beside the editor's (FOLDER/SET/DIALOG.png, Wine on the left, the editor at its own units
# on the right; netpbm joins them).
# The style fixtures (make_style_fixtures.sh's styles64.exe, made afresh) are dialogs of the styles
# that change how controls draw; the sweep is make_sweep_scripts.py's resource scripts over every
# control statement and style bit, compiled by windres. DIALOG_PEER_OUTPUT=FOLDER keeps each set's
# outputs (SET.wine.txt, SET.own.txt, SET.forced.txt).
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
x86_64-w64-mingw32-gcc -O2 -mconsole "$ROOT/scripts/dialog-peer/dialog_rects.c" "$T/dialogs.o" -lcomctl32 -lgdi32 \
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
PICTURES="${QL_DIALOG_PICTURES:-}"
[ -z "$PICTURES" ] || PICTURES="$(cd "$PICTURES" && pwd)"
compare_set() {
  local binary="$1" out="$2" folder=""
  shift 2
  if [ -n "$PICTURES" ]; then
    folder="$PICTURES/$(basename "$out")"
    mkdir -p "$folder"
    set -- -p "Z:${folder//\//\\}" "$@"
  fi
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
  QT_QPA_PLATFORM=xcb QL_DIALOG_PICTURES= "$EDITOR" "$binary" "${args[@]}" > "$out.forced.txt" 2>/dev/null || true
  QT_QPA_PLATFORM=xcb QL_DIALOG_PICTURES="$folder" "$EDITOR" --own "$binary" "${args[@]}" > "$out.own.txt" \
    2>/dev/null || true
  [ -n "$folder" ] || return 0
  local bmp
  for bmp in "$folder"/*.bmp; do
    [ -e "$bmp" ] || continue
    local dialog="${bmp%.bmp}"
    bmptopnm "$bmp" 2>/dev/null > "$dialog.wine.ppm" || continue
    if [ -e "${dialog}_own.png" ]; then
      pngtopnm "${dialog}_own.png" > "$dialog.own.ppm"
      pnmcat -lr -jtop -white "$dialog.wine.ppm" "$dialog.own.ppm" 2>/dev/null | pnmtopng > "$dialog.png"
    else
      pnmtopng "$dialog.wine.ppm" > "$dialog.png"
    fi
    rm -f "$bmp" "$dialog.wine.ppm" "$dialog.own.ppm" "${dialog}_own.png"
  done
}

SETS=()
compare_set "$ROOT/platform/tests/data/pe/dialogs32.exe" "$T/fixtures" 100 101 102 103
SETS+=("fixtures=$T/fixtures")
# The layout fixtures, made afresh from their script.
sh "$ROOT/platform/tests/data/pe/make_layout_fixtures.sh" "$T" >/dev/null
compare_set "$T/layout64.exe" "$T/layout-fixtures" -m "Z:${T//\//\\}\\layout64.exe" -a
SETS+=("layout-fixtures=$T/layout-fixtures")
# The style fixtures, made afresh from their script.
sh "$ROOT/platform/tests/data/pe/make_style_fixtures.sh" "$T" >/dev/null
compare_set "$T/styles64.exe" "$T/style-fixtures" -m "Z:${T//\//\\}\\styles64.exe" -a
SETS+=("style-fixtures=$T/style-fixtures")
# The sweep: resource scripts generated over every control statement and every style bit of each
# control class, compiled by windres (with its C preprocessor) into one module.
/usr/bin/python3 "$ROOT/scripts/dialog-peer/make_sweep_scripts.py" "$T/sweep" >/dev/null
SWEEP_OBJECTS=()
for script in "$T"/sweep/*.rc; do
  if (cd "$T/sweep" && x86_64-w64-mingw32-windres "$script" -O coff -o "${script%.rc}.o" 2>"${script%.rc}.err"); then
    SWEEP_OBJECTS+=("${script%.rc}.o")
  else
    echo "sweep: windres refuses $(basename "$script"): $(grep -m1 -v '^$' "${script%.rc}.err")" >&2
  fi
done
if [ ${#SWEEP_OBJECTS[@]} -gt 0 ]; then
  x86_64-w64-mingw32-ld --dll -s -e 0 "${SWEEP_OBJECTS[@]}" -o "$T/sweep.dll"
  compare_set "$T/sweep.dll" "$T/sweep" -m "Z:${T//\//\\}\\sweep.dll" -a
  SETS+=("sweep=$T/sweep")
fi
for binary in "${BINARIES[@]}"; do
  name="$(basename "$binary")"
  compare_set "$binary" "$T/$name" -m "Z:${binary//\//\\}" -a
  SETS+=("$name=$T/$name")
done

if [ -n "${DIALOG_PEER_OUTPUT:-}" ]; then
  mkdir -p "$DIALOG_PEER_OUTPUT"
  for set in "${SETS[@]}"; do cp "${set#*=}".*.txt "$DIALOG_PEER_OUTPUT/"; done
fi
/usr/bin/python3 - "${SETS[@]}" <<'PY'
import os
import sys

verbose = os.environ.get('DIALOG_PEER_VERBOSE') == '1'

def read(path, has_id, notes=None, faces=None):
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
        elif f[0] in ('face', 'font') and name is not None and faces is not None:
            faces[name] = ' '.join(f[1:-1] if f[0] == 'face' else f[1:])
        elif f[0] in ('base', 'units') and name is not None:
            units[name] = (int(f[1]), int(f[2]))
        elif f[0] == 'absent' and name is not None and notes is not None:
            notes.append(f'dialog {name} id {f[1]} ({" ".join(f[2:6])}) has no child window')
        elif f[0] == 'control' and name is not None:
            at = 10
            if has_id:
                entry = [tuple(map(int, f[2:6])), tuple(map(int, f[6:10])), f[1]]
            else:
                entry = [tuple(map(int, f[1:5])), tuple(map(int, f[5:9])), f[9]]
            ink = tuple(map(int, f[at + 1:at + 7])) if len(f) > at + 6 and f[at] == 'ink' else None
            styles = (int(f[f.index('style') + 1], 16), int(f[f.index('style') + 2], 16)) if 'style' in f else (0, 0)
            dialogs[name].append(tuple(entry) + (ink, styles))
    return dialogs, units

# The faces the editor measures on stand-ins as Wine does.
STAND_INS = {'ms shell dlg', 'ms shell dlg 2', 'tahoma', 'ms sans serif', 'helv', 'courier', 'small fonts', 'arial',
             'times new roman', 'courier new'}

# Where the layout editor deliberately differs from the dialog manager, with the reason: by the
# control's styles and the shape of the difference.
WS_THICKFRAME, WS_CAPTION = 0x40000, 0xC00000

def known(wine, editor, styles=(0, 0)):
    x, y, w, h = wine
    ex, ey, ew, eh = editor
    style = styles[0]
    if style & WS_THICKFRAME and style & WS_CAPTION == WS_CAPTION and (x, y) == (ex, ey) and w >= ew and h >= eh and \
            (w, h) != (ew, eh):
        return ('a control of a sizing frame and a caption: Wine makes it at least the smallest size of a sizable '
                "window, the editor keeps the template's rectangle")
    return None

def compare(wine, editor, dialog, scale, totals, texts=None, rows=None, substitute=None):
    mine = list(editor[0].get(dialog, []))
    for units, rect, ident, ink, styles in wine[0][dialog]:
        match = next((m for m in mine if m[0] == units), None)
        if match is None:
            print(f'  {dialog} id {ident} {units}: not in the editor ({scale})')
            totals['off'] += 1
            continue
        mine.remove(match)
        diff = max(abs(a - b) for a, b in zip(rect, match[1]))
        totals['count'] += 1
        totals['exact'] += diff == 0
        # A text drawn in both at the same size: where its ink starts and how wide it is; not
        # compared where the texts differ (another language of a dialog) or where the look fills
        # a disabled static's box with the inactive border colour. Static texts and the texts of
        # buttons, check boxes, radio buttons, group boxes and edits are counted apart.
        kind = 'static' if match[2] == 'TRadLabel' else 'control'
        if texts is not None and ink and match[3] and rect[2] == match[1][2]:
            drawn = texts[kind]
            width, mine_width = ink[1] - ink[0] + 1, match[3][1] - match[3][0] + 1
            if ink[2] != match[3][2]:
                drawn['other'] += 1
            elif not match[3][3]:
                drawn['disabled'] += 1
            else:
                drawn['count'] += 1
                drawn['width'] += abs(width - mine_width) <= 1
                drawn['left'] += abs(ink[0] - match[3][0]) <= 1
                if verbose or abs(width - mine_width) > 1 or abs(ink[0] - match[3][0]) > 1:
                    print(f'  {dialog} id {ident:>5} text ink wine from {ink[0]} {width} px, editor from '
                          f'{match[3][0]} {mine_width} px')
        # At the editor's own units: where a static text's ink starts downwards and how high it is
        # (its lines' pitch and the first line's place), for the same enabled text in both.
        if rows is not None and ink and match[3] and ink[2] == match[3][2] and ink[3] and match[3][3]:
            lines = rows[kind]
            height, mine_height = ink[5] - ink[4] + 1, match[3][5] - match[3][4] + 1
            lines['count'] += 1
            lines['top'] += abs(ink[4] - match[3][4]) <= 1
            lines['height'] += abs(height - mine_height) <= 1
            if verbose or abs(ink[4] - match[3][4]) > 1 or abs(height - mine_height) > 1:
                print(f'  {dialog} id {ident:>5} text rows wine from {ink[4]} {height} px, editor from '
                      f'{match[3][4]} {mine_height} px')
        mark = ''
        reason = (known(rect, match[1], styles) or substitute) if diff > 1 else None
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
def tally():
    return dict(count=0, exact=0, within=0, known=0, off=0)
grand = {'own': tally(), 'wine': tally()}
everything = {'own': tally(), 'wine': tally()}
def text_tally():
    return dict(count=0, width=0, left=0, other=0, disabled=0)
def row_tally():
    return dict(count=0, top=0, height=0)
KINDS = (('static', 'static texts'), ('control', "other controls' texts"))
grand_texts = {kind: text_tally() for kind, _ in KINDS}
all_rows = {kind: row_tally() for kind, _ in KINDS}
binaries_total = {'dialogs': 0, 'controls': 0}
for item in sys.argv[1:]:
    label, base = item.split('=', 1)
    notes = []
    faces = {}
    wine = read(base + '.wine.txt', True, notes, faces)
    forced = read(base + '.forced.txt', False)
    fonts = {}
    own = read(base + '.own.txt', False, faces=fonts)
    totals = {'own': tally(), 'wine': tally()}
    texts = {kind: text_tally() for kind, _ in KINDS}
    rows = {kind: row_tally() for kind, _ in KINDS}
    print(f'{label}: {len(wine[0])} dialogs')
    for note in notes:
        print(f' wine: {note} (not compared)')
    for dialog in sorted(wine[0], key=lambda d: (len(d), d)):
        print(f' dialog {dialog}: {len(wine[0][dialog])} controls; base units wine {wine[1].get(dialog)}, '
              f'editor {own[1].get(dialog)}; Wine\'s face {faces.get(dialog)}')
        # A face this machine lacks: Wine and fontconfig substitute different faces for it, and the
        # base units measured on them may differ.
        substitute = None
        if faces.get(dialog) and fonts.get(dialog) and faces[dialog].lower() != fonts[dialog].lower() and \
                wine[1].get(dialog) != own[1].get(dialog) and fonts[dialog].lower() not in STAND_INS:
            substitute = (f'Wine draws "{fonts[dialog]}" on {faces[dialog]}, the editor measures the face fontconfig '
                          f'gives for it')
        compare(wine, own, dialog, 'own', totals['own'], rows=rows, substitute=substitute)
        compare(wine, forced, dialog, 'wine', totals['wine'], texts)
    for scale, name in (('own', "the editor's own units"), ('wine', "Wine's units")):
        t = totals[scale]
        print(f'{label} at {name}: {t["count"]} controls compared, {t["exact"]} exact, {t["within"]} within 1 pixel, '
              f'{t["known"]} known differences, {t["off"]} more than 1 pixel off')
        failed |= t['off'] > 0
        for key in t:
            everything[scale][key] += t[key]
        if not label.endswith('fixtures'):
            for key in t:
                grand[scale][key] += t[key]
    for kind, name in KINDS:
        t, r = texts[kind], rows[kind]
        print(f'{label} {name}: {t["count"]} drawn by both, ink width within 1 pixel for {t["width"]}, '
              f'ink start within 1 pixel for {t["left"]}; not compared: {t["other"]} of another text, '
              f'{t["disabled"]} disabled')
        print(f"{label} {name}' ink rows at the editor's own units: {r['count']} texts, {r['top']} top within "
              f"1 pixel, {r['height']} height within 1 pixel".replace("texts'' ink", "texts' ink"))
        for key in r:
            all_rows[kind][key] += r[key]
        if not label.endswith('fixtures'):
            for key in t:
                grand_texts[kind][key] += t[key]
    if not label.endswith('fixtures'):
        binaries_total['dialogs'] += len(wine[0])
if len(sys.argv) > 2:
    print(f'all binaries: {binaries_total["dialogs"]} dialogs')
    for scale, name in (('own', "the editor's own units"), ('wine', "Wine's units")):
        t = grand[scale]
        print(f'all binaries at {name}: {t["count"]} controls compared, {t["exact"]} exact, {t["within"]} within 1 '
              f'pixel, {t["known"]} known differences, {t["off"]} more than 1 pixel off')
    for kind, name in KINDS:
        t = grand_texts[kind]
        print(f'all binaries {name}: {t["count"]} drawn by both, ink width within 1 pixel for {t["width"]}, '
              f'ink start within 1 pixel for {t["left"]}; not compared: {t["other"]} of another text, '
              f'{t["disabled"]} disabled')
def share(part, whole):
    return f'{100.0 * part / whole:.1f}%' if whole else '-'
for scale, name in (('own', "the editor's own units"), ('wine', "Wine's units")):
    t = everything[scale]
    print(f'everything (binaries, fixtures, sweep) at {name}: {t["count"]} controls compared, '
          f'{t["within"]} within 1 pixel ({share(t["within"], t["count"])}), '
          f'{t["known"]} known differences, {t["off"]} more than 1 pixel off')
for kind, name in KINDS:
    t = all_rows[kind]
    print(f"everything: {name}' ink top within 1 pixel for {share(t['top'], t['count'])}, height for "
          f"{share(t['height'], t['count'])} of {t['count']}".replace("texts'' ink", "texts' ink"))
for kind, name in KINDS:
    t = all_rows[kind]
    print(f"{name}' ink rows at the editor's own units: {t['count']} texts, {t['top']} top within 1 pixel, "
          f"{t['height']} height within 1 pixel (binaries and fixtures)".replace("texts'' ink", "texts' ink"))
sys.exit(1 if failed else 0)
PY
