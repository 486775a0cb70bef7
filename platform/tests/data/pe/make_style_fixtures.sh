#!/bin/sh
# Makes styles64.exe with the MinGW-w64 cross tools (binutils-mingw-w64-x86-64: windres, as, ld):
# an x86-64 program carrying dialogs whose controls use the styles that change how the dialog
# manager and the controls draw them, for the form editor's tests and scripts/dialog-peer.sh
# (which lets Wine draw the same dialogs); the output is committed so the tests need neither tool.
#   400  DIALOGEX  edits: multi-line ones that wrap, keep their lines, scroll, align; single-line
#                  ones aligned, a password, a text cut at the edge
#   401  DIALOGEX  static texts: SS_NOPREFIX, tabs, SS_LEFTNOWORDWRAP, the three ellipses,
#                  WS_BORDER, SS_SIMPLE, SS_SUNKEN, SS_EDITCONTROL
#   402  DIALOGEX  buttons: push buttons, check boxes, radio buttons and group boxes aligned left,
#                  right, centred, top and bottom, multi-line, push-like, flat
#   403  DIALOGEX  WS_EX_LAYOUTRTL: a right-to-left dialog of thirteen controls, Arabic texts
#   404  DIALOGEX  Arabic texts in a left-to-right dialog
#   405  DIALOG    no FONT: the system font
#   406  DIALOG    "MS Sans Serif" 10
#   407  DIALOG    "MS Sans Serif" 12
#   408  DIALOG    "MS Shell Dlg" 9: button texts that fill their buttons
#   409  DIALOGEX  "MS Shell Dlg" 9 italic
#   410  DIALOG    "MS Sans Serif" 8
#   411  DIALOG    "Microsoft Sans Serif" 8, a face this machine lacks
#   412  DIALOGEX  icons (SS_CENTERIMAGE, an icon of a 48 x 48 image only, system icons by
#                  ordinal) and SysLink texts
#   413  DIALOGEX  list views with and without a border, a horizontal up-down, track bars
#                  without ticks, a multi-column list box, ComboBoxEx32
#   414  DIALOGEX  etched lines and an etched frame; push buttons, a check box, a radio button, a
#                  push-like check box and a group box of WS_BORDER; texts centred and aligned
#                  right beside the up-down controls that narrow them
# Usage: make_style_fixtures.sh [FOLDER] (the folder styles64.exe goes to; this one by default)
set -e
cd "$(dirname "$0")"
OUT="${1:-$PWD}"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/styles.rc" <<'RC'
LANGUAGE 9, 1
ICONRED ICON "red.ico"
ICONBIG ICON "big.ico"
400 DIALOGEX 0, 0, 260, 170
STYLE 0x80C800C8
CAPTION "Edits"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "A multi-line edit wraps its text at its width, word by word, as the system draws it.", 4001, "Edit", 0x50A10044, 7, 7, 120, 40
  CONTROL "A multi-line edit that scrolls sideways keeps each line whole.", 4002, "Edit", 0x508100C4, 135, 7, 118, 40
  CONTROL "First line\r\nSecond line\r\nThird line of the edit, longer than its box", 4003, "Edit", 0x50B10044, 7, 52, 120, 40
  CONTROL "Centred lines of a multi-line edit", 4004, "Edit", 0x50810045, 135, 52, 118, 30
  CONTROL "Right-aligned lines of a multi-line edit", 4005, "Edit", 0x50810046, 7, 97, 120, 30
  CONTROL "Read-only multi-line text that wraps in its box", 4006, "Edit", 0x50810844, 135, 87, 118, 30
  CONTROL "Centred", 4007, "Edit", 0x50810081, 7, 132, 80, 12
  CONTROL "Right", 4008, "Edit", 0x50810082, 95, 132, 80, 12
  CONTROL "Secret", 4009, "Edit", 0x508100A0, 180, 132, 73, 12
  CONTROL "A single-line edit without sideways scrolling", 4010, "Edit", 0x50810000, 7, 150, 80, 12
  CONTROL "A multi-line edit without a border or scroll bar", 4011, "Edit", 0x50010044, 95, 150, 158, 16
END
401 DIALOGEX 0, 0, 260, 170
STYLE 0x80C800C8
CAPTION "Statics"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "Save && exit, &File", 4101, "Static", 0x50000080, 7, 7, 100, 8
  CONTROL "Save && exit, &File", 4102, "Static", 0x50000000, 130, 7, 100, 8
  CONTROL "Name:\tValue\tMore", 4103, "Static", 0x50000000, 7, 20, 150, 8
  CONTROL "A text that the static control draws on one line and cuts at its edge", 4104, "Static", 0x5000000C, 7, 33, 100, 8
  CONTROL "A text that the static control draws on one line though its box has room for two", 4105, "Static", 0x5000000C, 130, 33, 100, 16
  CONTROL "C:\\Program Files\\Quillory\\Projects\\A folder with a long name\\project.qpr", 4106, "Static", 0x50008000, 7, 55, 150, 8
  CONTROL "C:\\Program Files\\Quillory\\Projects\\A folder with a long name\\project.qpr", 4107, "Static", 0x50004000, 7, 67, 150, 8
  CONTROL "Words of a text that ends in an ellipsis after the last whole word", 4108, "Static", 0x5000C000, 7, 79, 150, 8
  CONTROL "Bordered text", 4109, "Static", 0x50800000, 7, 93, 80, 12
  CONTROL "Centred in a border", 4110, "Static", 0x50800201, 95, 93, 80, 12
  CONTROL "Simple text", 4111, "Static", 0x5000000B, 7, 110, 80, 8
  CONTROL "Sunken centred", 4112, "Static", 0x50001001, 95, 110, 80, 10
  CONTROL "Right && &no prefix", 4113, "Static", 0x50000082, 180, 110, 73, 8
  CONTROL "A static text that breaks its lines as an edit control does", 4114, "Static", 0x50002000, 7, 125, 100, 16
  CONTROL "Tabs\tin a text\tthat wraps over lines", 4115, "Static", 0x50000000, 130, 125, 80, 24
END
402 DIALOGEX 0, 0, 260, 175
STYLE 0x80C800C8
CAPTION "Buttons"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "Left", 4201, "Button", 0x50010100, 7, 7, 60, 14
  CONTROL "Right", 4202, "Button", 0x50010200, 72, 7, 60, 14
  CONTROL "Top", 4203, "Button", 0x50010400, 137, 7, 60, 20
  CONTROL "Bottom", 4204, "Button", 0x50010800, 202, 7, 50, 20
  CONTROL "Left top", 4205, "Button", 0x50010500, 7, 30, 60, 20
  CONTROL "Right bottom", 4206, "Button", 0x50010A00, 72, 30, 60, 20
  CONTROL "A push button of several lines", 4207, "Button", 0x50012000, 137, 30, 60, 24
  CONTROL "Several lines on the left", 4208, "Button", 0x50012100, 202, 30, 50, 24
  CONTROL "Right check", 4209, "Button", 0x50010203, 7, 60, 80, 10
  CONTROL "A centred check box text over two lines", 4210, "Button", 0x50012303, 95, 60, 80, 20
  CONTROL "Centred check", 4211, "Button", 0x50010303, 7, 75, 80, 10
  CONTROL "Left text, right", 4212, "Button", 0x50010223, 180, 60, 73, 10
  CONTROL "Right radio", 4213, "Button", 0x50010209, 7, 90, 80, 10
  CONTROL "Centred radio", 4214, "Button", 0x50010309, 95, 90, 80, 10
  CONTROL "A check box text at the top", 4215, "Button", 0x50012403, 180, 75, 73, 24
  CONTROL "A check box of two lines in its middle", 4216, "Button", 0x50012003, 7, 105, 80, 24
  CONTROL "Push-like", 4217, "Button", 0x50011003, 95, 105, 60, 14
  CONTROL "Flat", 4218, "Button", 0x50018000, 160, 105, 50, 14
  CONTROL "Right group", 4219, "Button", 0x50000207, 7, 135, 120, 30
  CONTROL "Centred group", 4220, "Button", 0x50000307, 132, 135, 120, 30
  CONTROL "Bottom check", 4221, "Button", 0x50010803, 95, 122, 80, 12
END
403 DIALOGEX 0, 0, 240, 150
STYLE 0x80C800C8
EXSTYLE 0x00400000
CAPTION "Right to left"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  LTEXT "Left text of a mirrored dialog", 4301, 7, 7, 110, 8
  RTEXT "Right text", 4302, 130, 7, 100, 8
  EDITTEXT 4303, 7, 20, 110, 12
  PUSHBUTTON "Button", 4304, 130, 20, 50, 14
  AUTOCHECKBOX "Check box", 4305, 7, 38, 80, 10
  AUTORADIOBUTTON "Radio button", 4306, 130, 38, 80, 10
  GROUPBOX "Group", 4307, 7, 52, 110, 40
  LISTBOX 4308, 130, 52, 100, 40, 0x50A10001
  COMBOBOX 4309, 7, 98, 110, 60, 0x50210003
  LTEXT L"\x0645\x0631\x062D\x0628\x0627 \x0628\x0627\x0644\x0639\x0627\x0644\x0645", 4310, 130, 98, 100, 8
  CONTROL "", 4311, "msctls_progress32", 0x50800000, 7, 115, 110, 10
  CONTROL "", 4312, "msctls_trackbar32", 0x50010001, 130, 115, 100, 15
  CONTROL "", 4313, "msctls_updown32", 0x50000020, 7, 130, 10, 14
END
404 DIALOGEX 0, 0, 200, 60
STYLE 0x80C800C8
CAPTION "Arabic"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  LTEXT L"\x0645\x0631\x062D\x0628\x0627 \x0628\x0627\x0644\x0639\x0627\x0644\x0645", 4401, 7, 7, 180, 8
  LTEXT L"\x0627\x0644\x0645\x0644\x0641 \x0627\x0644\x062C\x062F\x064A\x062F \x0641\x064A \x0627\x0644\x0645\x062C\x0644\x062F", 4402, 7, 20, 180, 8
  PUSHBUTTON L"\x0625\x0644\x063A\x0627\x0621", 4403, 7, 35, 50, 14
END
405 DIALOG 0, 0, 200, 90
STYLE 0x80C80080
CAPTION "System font"
BEGIN
  LTEXT "The system font draws this text wider than a dialog font does", 4501, 7, 7, 150, 20
  LTEXT "Short text", 4502, 7, 32, 80, 10
  PUSHBUTTON "Cancel", 4503, 7, 50, 50, 14
  AUTOCHECKBOX "Check box", 4504, 70, 50, 80, 12
  EDITTEXT 4505, 7, 70, 100, 14
END
406 DIALOG 0, 0, 200, 90
STYLE 0x80C800C0
CAPTION "Sans Serif 10"
FONT 10, "MS Sans Serif"
BEGIN
  LTEXT "A text of ten-point MS Sans Serif that may take two lines", 4601, 7, 7, 150, 20
  LTEXT "Short text", 4602, 7, 32, 80, 10
  PUSHBUTTON "Cancel", 4603, 7, 50, 50, 14
  AUTOCHECKBOX "Check box", 4604, 70, 50, 80, 12
  CTEXT "Centred text", 4605, 7, 70, 100, 10
END
407 DIALOG 0, 0, 200, 90
STYLE 0x80C800C0
CAPTION "Sans Serif 12"
FONT 12, "MS Sans Serif"
BEGIN
  LTEXT "Twelve-point MS Sans Serif in two lines", 4701, 7, 7, 150, 20
  LTEXT "Short text", 4702, 7, 32, 80, 10
  PUSHBUTTON "Cancel", 4703, 7, 50, 50, 14
  RTEXT "Right text", 4704, 70, 70, 100, 10
END
408 DIALOG 0, 0, 220, 80
STYLE 0x80C800C0
CAPTION "Nine points"
FONT 9, "MS Shell Dlg"
BEGIN
  PUSHBUTTON "Abbrechen", 4801, 7, 7, 42, 14
  PUSHBUTTON "OK", 4802, 55, 7, 42, 14
  PUSHBUTTON "\334bernehmen", 4803, 103, 7, 48, 14
  PUSHBUTTON "Wwwwwwwww", 4804, 157, 7, 50, 14
  LTEXT "Nine-point texts of the dialog font over two lines of the box", 4805, 7, 28, 120, 20
  AUTOCHECKBOX "Fertigstellen", 4806, 7, 52, 60, 10
END
409 DIALOGEX 0, 0, 260, 60
STYLE 0x80C800C8
CAPTION "Nine points italic"
FONT 9, "MS Shell Dlg", 400, 1, 1
BEGIN
  LTEXT "An italic line of nine-point text that reaches across the dialog", 4901, 7, 7, 240, 10
  LTEXT "Italic text in two lines of a narrower box", 4902, 7, 20, 100, 20
  PUSHBUTTON "Abbrechen", 4903, 120, 20, 50, 14
END
410 DIALOG 0, 0, 200, 70
STYLE 0x80C800C0
CAPTION "Sans Serif 8"
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT "A text of eight-point MS Sans Serif that takes two lines", 5001, 7, 7, 120, 20
  PUSHBUTTON "Cancel", 5002, 7, 32, 50, 14
  AUTOCHECKBOX "Check box", 5003, 70, 32, 80, 12
END
411 DIALOG 0, 0, 200, 70
STYLE 0x80C800C0
CAPTION "Microsoft Sans Serif"
FONT 8, "Microsoft Sans Serif"
BEGIN
  LTEXT "A face this machine lacks, drawn on another", 5101, 7, 7, 120, 20
  PUSHBUTTON "Cancel", 5102, 7, 32, 50, 14
  AUTOCHECKBOX "Check box", 5103, 70, 32, 80, 12
END
412 DIALOGEX 0, 0, 240, 110
STYLE 0x80C800C8
CAPTION "Icons"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "ICONRED", 5201, "Static", 0x50000203, 7, 7, 40, 40
  ICON "ICONBIG", 5202, 55, 7, 20, 20
  ICON 32515, 5203, 90, 7, 0, 0
  ICON 32516, 5204, 125, 7, 20, 20
  ICON 32513, 5205, 160, 7, 0, 0
  CONTROL "Read the <a>licence</a> before you go on.", 5206, "SysLink", 0x50010000, 7, 55, 150, 10
  CONTROL "A <a href=""https://example.org"">link</a> in a text that takes two lines of its box", 5207, "SysLink", 0x50010000, 7, 70, 110, 20
  CONTROL "Plain link text", 5208, "SysLink", 0x50010000, 130, 70, 100, 10
END
413 DIALOGEX 0, 0, 260, 170
STYLE 0x80C800C8
CAPTION "Common controls"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 5301, "SysListView32", 0x50010001, 7, 7, 100, 40
  CONTROL "", 5302, "SysListView32", 0x50810001, 115, 7, 100, 40
  CONTROL "", 5303, "msctls_updown32", 0x50000040, 222, 7, 24, 12
  CONTROL "", 5304, "msctls_trackbar32", 0x50010010, 7, 55, 100, 15
  CONTROL "", 5305, "msctls_trackbar32", 0x50010012, 115, 55, 15, 50
  CONTROL "", 5306, "msctls_trackbar32", 0x50010001, 140, 55, 100, 20
  LISTBOX 5307, 7, 78, 100, 40, 0x50B10201
  CONTROL "", 5308, "ComboBoxEx32", 0x50010002, 7, 125, 100, 60
  COMBOBOX 5309, 115, 125, 100, 60, 0x50210002
  CONTROL "", 5310, "SysListView32", 0x50010003, 140, 80, 100, 30, 0x200
END
414 DIALOGEX 0, 0, 260, 130
STYLE 0x80C800C8
CAPTION "Lines and borders"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 5401, "Static", 0x50000010, 7, 7, 120, 1
  CONTROL "", 5402, "Static", 0x50000010, 135, 7, 118, 12
  CONTROL "", 5403, "Static", 0x50000011, 7, 24, 1, 40
  CONTROL "", 5404, "Static", 0x50000011, 15, 24, 20, 40
  CONTROL "", 5405, "Static", 0x50000012, 42, 24, 60, 40
  CONTROL "Bordered", 5406, "Button", 0x50810000, 110, 24, 60, 14
  CONTROL "Default", 5407, "Button", 0x50810001, 180, 24, 60, 14
  CONTROL "Bordered check box", 5408, "Button", 0x50810003, 110, 44, 75, 12
  CONTROL "Bordered radio", 5409, "Button", 0x50810009, 190, 44, 65, 12
  CONTROL "Bordered group", 5410, "Button", 0x50800007, 7, 70, 120, 30
  CONTROL "Push-like", 5411, "Button", 0x50811003, 135, 62, 60, 14
  CONTROL "Centred beside its up-down", 5412, "Static", 0x50000001, 135, 82, 110, 8
  CONTROL "", 5413, "msctls_updown32", 0x50000014, 0, 0, 10, 14
  CONTROL "Right-aligned beside it", 5414, "Static", 0x50000002, 135, 96, 110, 8
  CONTROL "", 5415, "msctls_updown32", 0x50000018, 0, 0, 10, 14
  CONTROL "12", 5416, "Edit", 0x50810001, 7, 108, 60, 12
  CONTROL "", 5417, "msctls_updown32", 0x50000014, 0, 0, 10, 14
END
RC
# The icons: one 32 x 32 image of 32 bits, red, and one 48 x 48 image only, blue, both with an
# empty mask.
python3 - "$T/red.ico" "$T/big.ico" <<'PY'
import struct, sys
def icon(path, size, pixel):
    pixels = pixel * (size * size)
    mask = b'\0' * (((size + 31) // 32 * 4) * size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    with open(path, 'wb') as out:
        out.write(struct.pack('<HHH', 0, 1, 1))
        out.write(struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22))
        out.write(image)
icon(sys.argv[1], 32, struct.pack('<BBBB', 0, 0, 255, 255))
icon(sys.argv[2], 48, struct.pack('<BBBB', 255, 0, 0, 255))
PY
# The script needs no C preprocessor: it goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && x86_64-w64-mingw32-windres --preprocessor="$T/pp.sh" styles.rc -O coff -o styles.o)
printf '  .text\n  .globl _start\n_start:\n  ret\n' > "$T/start.s"
x86_64-w64-mingw32-as "$T/start.s" -o "$T/start.o"
x86_64-w64-mingw32-ld -s --no-insert-timestamp -e _start "$T/start.o" "$T/styles.o" -o "$OUT/styles64.exe"
ls -l "$OUT/styles64.exe"
