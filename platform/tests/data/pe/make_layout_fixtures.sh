#!/bin/sh
# Makes layout64.exe with the MinGW-w64 cross tools (binutils-mingw-w64-x86-64: windres, as,
# ld): an x86-64 program carrying dialogs whose layout the dialog manager decides by itself, for the layout
# editor and scripts/dialog-peer.sh (which lets Wine lay out the same script); the output is
# committed so the tests need neither tool.
#   300  DIALOGEX  texts of several lines (broken by width and by line feeds, left, centred, right)
#                  and letters that fonts join ("fi", "ffi")
#   301  DIALOGEX  an italic dialog font (weight 400, italic)
#   302  DIALOGEX  a bold dialog font (weight 700)
#   303  DIALOG    controls marked WS_DISABLED (0x08000000): a text, a check box, a radio button, a
#                  button
#   304  DIALOG    a list box without WS_BORDER cut to whole items, an icon named by a string
#                  ("ICONRED", a 32 x 32 icon of the program) and one by ordinal, an up-down aligned
#                  right on an edit without a border and on one with a client edge
#   305  DIALOG    a font size of 0x7FFF with a face, which the dialog manager refuses
# Usage: make_layout_fixtures.sh [FOLDER] (the folder layout64.exe goes to; this one by default)
set -e
cd "$(dirname "$0")"
OUT="${1:-$PWD}"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/layout.rc" <<'RC'
LANGUAGE 9, 1
ICONRED ICON "red.ico"
2 ICON "red.ico"
300 DIALOGEX 0, 0, 240, 160
STYLE 0x80C800C8
CAPTION "Lines"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  LTEXT "The official files find their way into the office by themselves.", 3001, 7, 7, 90, 30
  LTEXT "First line\nSecond line\nThird line", 3002, 110, 7, 90, 30
  CTEXT "Centred text that takes two lines here", 3003, 7, 45, 80, 20
  RTEXT "Right-aligned text over two lines", 3004, 110, 45, 80, 20
  LTEXT "Fifty fine fluffy offices", 3005, 7, 75, 200, 8
  LTEXT "A long line of text that the box cuts after its second line because it is too short", 3006, 7, 90, 70, 16
  PUSHBUTTON "Profile files", 3007, 7, 120, 60, 14
  AUTOCHECKBOX "Official offer", 3008, 80, 120, 80, 10
END
301 DIALOGEX 0, 0, 160, 60
STYLE 0x80C800C8
CAPTION "Italic"
FONT 8, "MS Shell Dlg", 400, 1, 1
BEGIN
  LTEXT "Italic text of the dialog font", 3101, 7, 7, 140, 8
  LTEXT "Two lines of italic text in a narrow box", 3102, 7, 20, 70, 20
  PUSHBUTTON "Italic", 3103, 7, 42, 50, 14
END
302 DIALOGEX 0, 0, 160, 60
STYLE 0x80C800C8
CAPTION "Bold"
FONT 8, "MS Shell Dlg", 700, 0, 1
BEGIN
  LTEXT "Bold text of the dialog font", 3201, 7, 7, 140, 8
  LTEXT "Two lines of bold text in a narrow box", 3202, 7, 20, 70, 20
  PUSHBUTTON "Bold", 3203, 7, 42, 50, 14
END
303 DIALOG 0, 0, 160, 80
STYLE 0x80C800C8
CAPTION "Disabled"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Disabled text", 3301, "Static", 0x58020000, 7, 7, 100, 8
  CONTROL "Disabled check box", 3302, "Button", 0x58010003, 7, 20, 100, 10
  CONTROL "Disabled radio button", 3303, "Button", 0x58000009, 7, 33, 100, 10
  CONTROL "Disabled", 3304, "Button", 0x58010000, 7, 48, 50, 14
  LTEXT "Enabled text", 3305, 70, 48, 80, 8
END
304 DIALOG 0, 0, 200, 120
STYLE 0x80C800C8
CAPTION "System sizes"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 3401, "ListBox", 0x50010001, 7, 7, 80, 60
  LISTBOX 3402, 100, 7, 80, 60
  ICON "ICONRED", 3403, 7, 75, 20, 20
  ICON 2, 3404, 40, 75, 20, 20
  CONTROL "12", 3405, "Edit", 0x50010080, 100, 75, 50, 12
  CONTROL "", 3406, "msctls_updown32", 0x50000036, 150, 75, 10, 12
  CONTROL "34", 3407, "Edit", 0x50010080, 100, 95, 50, 12, 0x200
  CONTROL "", 3408, "msctls_updown32", 0x50000036, 150, 95, 10, 12
END
305 DIALOG 0, 0, 100, 40
STYLE 0x80C800C0
CAPTION "Refused"
FONT 32767, "Arial"
BEGIN
  PUSHBUTTON "Go", 3501, 10, 10, 60, 14
END
RC
# The icon: one 32 x 32 image of 32 bits, red, with an empty mask.
python3 - "$T/red.ico" <<'PY'
import struct, sys
size = 32
pixels = struct.pack('<BBBB', 0, 0, 255, 255) * (size * size)
mask = b'\0' * (size * size // 8)
header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
with open(sys.argv[1], 'wb') as out:
    out.write(struct.pack('<HHH', 0, 1, 1))
    out.write(struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22))
    out.write(image)
PY
# The script needs no C preprocessor: it goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && x86_64-w64-mingw32-windres --preprocessor="$T/pp.sh" layout.rc -O coff -o layout.o)
printf '  .text\n  .globl _start\n_start:\n  ret\n' > "$T/start.s"
x86_64-w64-mingw32-as "$T/start.s" -o "$T/start.o"
x86_64-w64-mingw32-ld -s --no-insert-timestamp -e _start "$T/start.o" "$T/layout.o" -o "$OUT/layout64.exe"
ls -l "$OUT/layout64.exe"
