#!/bin/sh
# Makes tabdialog.exe with the MinGW-w64 tools (binutils-mingw-w64-x86-64: windres, as, ld): a
# program whose dialog 300 holds a tab control with controls over its page, for the layout editor
# tests. The output is committed so the tests need neither tool.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/tabs.rc" <<'RC'
LANGUAGE 9, 1
300 DIALOGEX 0, 0, 220, 150
STYLE 0x80C800C0
CAPTION "Settings"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 3001, "SysTabControl32", 0x50000000, 7, 7, 206, 110
  LTEXT "Folder:", 3002, 15, 30, 40, 8
  EDITTEXT 3003, 60, 28, 140, 12
  AUTOCHECKBOX "Recurse", 3004, 15, 50, 80, 10
  DEFPUSHBUTTON "OK", 1, 110, 126, 50, 14
  PUSHBUTTON "Cancel", 2, 163, 126, 50, 14
END
RC
# The script needs no C preprocessor: it goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
P=x86_64-w64-mingw32
(cd "$T" && $P-windres --preprocessor="$T/pp.sh" tabs.rc -O coff -o tabs.o)
printf '  .text\n  .globl start\nstart:\n  ret\n' > "$T/start.s"
$P-as "$T/start.s" -o "$T/start.o"
$P-ld -s --no-insert-timestamp -e start "$T/start.o" "$T/tabs.o" -o tabdialog.exe
ls -l tabdialog.exe
