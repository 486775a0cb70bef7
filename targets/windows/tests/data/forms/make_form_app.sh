#!/bin/sh
# Makes a Delphi-like program of the form tests: Free Pascal (Debian fp-compiler: formconv.pas)
# turns the text form FORM.txt into the binary stream FORM.bin, and the MinGW-w64 tools
# (binutils-mingw-w64-x86-64: windres, as, ld) put it into APP.exe as the RCDATA form RESOURCE,
# beside the RCDATA resources every VCL binary has.
#   make_form_app.sh FORM RESOURCE APP
set -e
cd "$(dirname "$0")"
FORM=$1 RESOURCE=$2 APP=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fpc -O2 -FE"$T" formconv.pas >/dev/null
"$T/formconv" bin "$FORM.txt" "$FORM.bin"
P=x86_64-w64-mingw32
printf '.globl start\nstart:\n  ret\n' > "$T/start.s"
$P-as "$T/start.s" -o "$T/start.o"
cat > "$T/app.rc" <<RC
$RESOURCE RCDATA "$PWD/$FORM.bin"
DVCLAL RCDATA { 0x26, 0x3D, 0x4F, 0x38, 0xC2, 0x82, 0x37, 0xB8, 0xF3, 0x24, 0x42, 0x03, 0x17, 0x9B, 0x3A, 0x83 }
PACKAGEINFO RCDATA { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }
RC
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && $P-windres --preprocessor="$T/pp.sh" app.rc -O coff -o res.o)
$P-ld -e start "$T/start.o" "$T/res.o" -o "$APP.exe"
