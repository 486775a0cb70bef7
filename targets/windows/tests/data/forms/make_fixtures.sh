#!/bin/sh
# Makes the binary form streams of the VCL form tests from their text forms with Free Pascal
# (Debian fp-compiler): formconv.pas turns text forms into binary streams (ObjectTextToBinary).
# The tests build the same program to turn the streams they write back into text.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fpc -O2 -FE"$T" formconv.pas >/dev/null
sh make_imagelist.sh
for F in main derived outline report imagelist fonts; do "$T/formconv" bin "$F.txt" "$F.bin"; done

# A Delphi-like program for the binary tests (binutils-mingw-w64-x86-64: windres, as, ld): both
# streams as RCDATA forms, the RCDATA resources every VCL binary has (DVCLAL, PACKAGEINFO) and a
# string table whose ids delphiapp.drc names.
P=x86_64-w64-mingw32
printf '.globl start\nstart:\n  ret\n' > "$T/start.s"
$P-as "$T/start.s" -o "$T/start.o"
cat > "$T/app.rc" <<RC
TMAINFORM RCDATA "$PWD/main.bin"
TDERIVEDFORM RCDATA "$PWD/derived.bin"
DVCLAL RCDATA { 0x26, 0x3D, 0x4F, 0x38, 0xC2, 0x82, 0x37, 0xB8, 0xF3, 0x24, 0x42, 0x03, 0x17, 0x9B, 0x3A, 0x83 }
PACKAGEINFO RCDATA { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }
STRINGTABLE
BEGIN
  65520 "Hello from the unit"
  65521 "Goodbye"
  65522 "Hello again"
END
RC
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && $P-windres --preprocessor="$T/pp.sh" app.rc -O coff -o res.o)
$P-ld -e start "$T/start.o" "$T/res.o" -o delphiapp.exe
