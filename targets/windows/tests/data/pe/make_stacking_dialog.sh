#!/bin/sh
# Makes stacking.exe with the MinGW-w64 tools (binutils-mingw-w64-x86-64: windres, as, ld): a
# program whose dialog 400 lays controls over a white rectangle declared first, as Wine's own
# certificate dialogs do: two controls of a class no mapping knows (RichEdit20W) and a black frame
# line. The dialog manager draws each over the rectangle. The output is committed so the tests need
# neither tool.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/stacking.rc" <<'RC'
LANGUAGE 9, 1
400 DIALOG 0, 0, 200, 120
STYLE 0x80C800C0
CAPTION "Stacking"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", -1, "Static", 0x50800006, 6, 6, 188, 86
  CONTROL "", 4001, "RichEdit20W", 0x50000800, 10, 10, 80, 24
  CONTROL "", -1, "Static", 0x50000007, 12, 40, 176, 1
  CONTROL "", 4002, "RichEdit20W", 0x50000804, 10, 46, 176, 40
  DEFPUSHBUTTON "OK", 1, 144, 100, 50, 14
END
RC
# The script needs no C preprocessor: it goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
P=x86_64-w64-mingw32
(cd "$T" && $P-windres --preprocessor="$T/pp.sh" stacking.rc -O coff -o stacking.o)
printf '  .text\n  .globl start\nstart:\n  ret\n' > "$T/start.s"
$P-as "$T/start.s" -o "$T/start.o"
$P-ld -s --no-insert-timestamp -e start "$T/start.o" "$T/stacking.o" -o stacking.exe
ls -l stacking.exe
