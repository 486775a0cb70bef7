#!/bin/sh
# Makes dialogs32.exe with the MinGW-w64 cross tools (binutils-mingw-w64: windres, as, ld): an i686
# program carrying dialogs and menus in both template layouts; the output is committed so the tests
# need neither tool.
#   100  DIALOG     standard template with DS_SETFONT: every predefined class by ordinal, the
#                   resource script's control kinds, an icon given by ordinal, repeated ids
#   101  DIALOGEX   extended template: string classes of the common controls, help ids, a bold
#                   italic font with its character set, creation data, a class only a mapping knows
#   102  DIALOGEX   DS_FIXEDSYS without DS_SETFONT, a menu and a window class by name, no items
#   103  DIALOG     no font, a caption given by ordinal (the system font decides the units)
#   200  MENU       popups, separators, a grayed item and a nested popup
#   201  MENUEX     the same in the extended layout with help ids, types and states
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/dialogs.rc" <<'RC'
LANGUAGE 9, 1
100 DIALOG 10, 20, 240, 160
STYLE 0x80C800C0
CAPTION "Standard"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 180, 140, 50, 14
  PUSHBUTTON "Cancel", 2, 120, 140, 50, 14, 0x58000000
  CHECKBOX "Check", 1001, 10, 10, 60, 10
  AUTORADIOBUTTON "Radio", 1002, 10, 22, 60, 10
  GROUPBOX "Group", -1, 5, 2, 100, 40
  EDITTEXT 1003, 10, 50, 80, 12, 0x50810880
  LTEXT "Left", -1, 10, 66, 40, 8
  CTEXT "Centre", -1, 60, 66, 40, 8
  RTEXT "Right", -1, 110, 66, 40, 8
  ICON 101, -1, 200, 10, 20, 20
  LISTBOX 1004, 10, 80, 60, 40, 0x50A10100
  COMBOBOX 1005, 80, 80, 60, 50, 0x50210003
  SCROLLBAR 1006, 150, 80, 10, 40, 0x50000001
  CONTROL "", 1001, "Button", 0x50010003, 10, 130, 40, 10
  CONTROL "", -1, "Static", 0x5000000E, 200, 40, 20, 20
  CONTROL "", -1, "Static", 0x50000012, 5, 125, 230, 2
END
101 DIALOGEX 0, 0, 200, 120, 7001
STYLE 0x90C808C8
EXSTYLE 0x00000400
CAPTION "Extended"
FONT 9, "Segoe UI", 700, 1, 204
BEGIN
  CONTROL "List", 2001, "SysListView32", 0x50010001, 5, 5, 90, 50, 0x200, 8001
  CONTROL "Tree", 2002, "SysTreeView32", 0x50010007, 100, 5, 90, 50, 0x200, 8002
  CONTROL "", 2003, "msctls_progress32", 0x50800000, 5, 60, 90, 8
  CONTROL "", 2004, "msctls_trackbar32", 0x50010025, 100, 60, 90, 15
  CONTROL "", 2005, "SysDateTimePick32", 0x50010002, 5, 80, 60, 12
  CONTROL "Tabs", 2006, "SysTabControl32", 0x50000000, 100, 80, 90, 30
  CONTROL "", 2007, "msctls_updown32", 0x50000026, 70, 80, 10, 12
  CONTROL "Link", 2008, "SysLink", 0x50010000, 5, 100, 60, 10
  CONTROL "Data", 2009, "Button", 0x50010000, 70, 100, 40, 14, 0, 8009
  BEGIN
    1, 2
  END
END
102 DIALOGEX 0, 0, 100, 50
STYLE 0x40000008
MENU 200
CLASS "QuilloryDialog"
CAPTION "Fixed"
BEGIN
END
103 DIALOG 0, 0, 80, 40
STYLE 0x80880000
BEGIN
  PUSHBUTTON "Go", 1, 10, 10, 60, 14
END
200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 100
    MENUITEM SEPARATOR
    MENUITEM "&Recent", 102, GRAYED
    POPUP "&Export"
    BEGIN
      MENUITEM "As &Text", 110
    END
    MENUITEM "E&xit", 101
  END
  POPUP "&Help"
  BEGIN
    MENUITEM "&About", 200
  END
END
201 MENUEX
BEGIN
  POPUP "&File", 0, 0, 0, 7101
  BEGIN
    MENUITEM "&Open", 100
    MENUITEM "", 0, 0x800
    MENUITEM "&Recent", 102, 0, 0x3
    POPUP "&Export", 103, 0, 0, 7102
    BEGIN
      MENUITEM "As &Text", 110
    END
    MENUITEM "E&xit", 101
  END
  POPUP "&Help", 0, 0, 0, 7103
  BEGIN
    MENUITEM "&About", 200, 0x200
  END
END
RC
# The script needs no C preprocessor: it goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && i686-w64-mingw32-windres --preprocessor="$T/pp.sh" dialogs.rc -O coff -o dialogs.o)
printf '  .text\n  .globl _start\n_start:\n  ret\n' > "$T/start.s"
i686-w64-mingw32-as "$T/start.s" -o "$T/start.o"
i686-w64-mingw32-ld -s --no-insert-timestamp -e _start "$T/start.o" "$T/dialogs.o" -o dialogs32.exe
ls -l dialogs32.exe
