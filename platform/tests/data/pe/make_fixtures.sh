#!/bin/sh
# Makes the PE fixtures with the MinGW-w64 cross tools (gcc-mingw-w64, binutils-mingw-w64) and
# Debian's python3 (standard library only); the outputs are committed so the tests need neither.
#   app32.exe    i686 program: every standard resource kind, dialog 100 in two languages, a named
#                type and a named resource; its resource section is the last one
#   app64.dll    x86_64 DLL with base relocations, so its resource section is not the last one
#   nores64.exe  x86_64 program without resources
#   signed32.exe app32.exe with an overlay and an Authenticode-style certificate after the sections
#   delphi32.exe i686 program with "TPF0" form streams, the package information resource and class
#                type information in its first section (kind 7, name, class and parent addresses)
#   dotnet32.exe, dotnet64.dll  the programs above with a CLI header and its directory entry set
#   wince.exe    app32.exe marked as a Windows CE program for ARM Thumb (machine 0x1C2, subsystem 9)
#   localize32.exe  i686 program for scanning and building: string tables in English and German,
#                a message table of two blocks (Unicode and Ansi entries), version information with
#                two string blocks, accelerators, pictures, a manifest and custom resources
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
PY=/usr/bin/python3

# Pictures, a message table and a form stream for the scripts.
$PY - "$T" <<'PY'
import struct, sys, os
t = sys.argv[1]
def dib(w, h):
    pixels = b''.join(struct.pack('<I', 0xFF336699 + i) for i in range(w * h))
    mask = b'\0' * (4 * h)
    return struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0) + pixels + mask
img = dib(2, 2)
open(os.path.join(t, 'app.ico'), 'wb').write(struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 2, 2, 0, 0, 1, 32, len(img), 22) + img)
open(os.path.join(t, 'app.cur'), 'wb').write(struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 2, 2, 0, 0, 1, 1, len(img), 22) + img)
rows = b'\x10\x20\x30\x00\x40\x50\x60\x00'
open(os.path.join(t, 'app.bmp'), 'wb').write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(rows), 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, 1, 2, 1, 24, 0, len(rows), 0, 0, 0, 0) + rows)
def entry(text):
    body = text.encode('utf-16-le') + b'\0\0'
    body += b'\0' * (-(len(body) + 4) % 4)
    return struct.pack('<HH', len(body) + 4, 1) + body
entries = entry('First message\r\n') + entry('Second %1\r\n')
open(os.path.join(t, 'app.mc'), 'wb').write(struct.pack('<I', 1) + struct.pack('<III', 1, 2, 16) + entries)
open(os.path.join(t, 'form1.dfm'), 'wb').write(b'TPF0\x06TForm1\x05Form1\x00\x00')
open(os.path.join(t, 'form2.dfm'), 'wb').write(b'TPF0\xf1\x06TForm2\x05Form2\x00\x00')
# Package information: flags, requires count and names, then units.
open(os.path.join(t, 'package.bin'), 'wb').write(struct.pack('<II', 0x10, 1) + b'\x00rtl\x00' + struct.pack('<I', 1) + b'\x00Unit1\x00')
PY

cat > "$T/app.rc" <<'RC'
#include "defs.h"
LANGUAGE 9, 1
STRINGTABLE
BEGIN
  1 "Hello"
  2 "World %s"
  17 "Seventeen"
END
100 DIALOGEX 0, 0, 200, 80
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "About"
FONT 8, "MS Shell Dlg"
BEGIN
  LTEXT "Text", 1000, 10, 10, 100, 10
  DEFPUSHBUTTON "OK", 1, 140, 60, 50, 14
END
200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 201
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 202
  END
END
300 ACCELERATORS
BEGIN
  "O", 201, VIRTKEY, CONTROL
END
1 VERSIONINFO
FILEVERSION 1,2,3,4
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "Fixture"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
1 MESSAGETABLE "app.mc"
IDI_APP ICON "app.ico"
400 CURSOR "app.cur"
500 BITMAP "app.bmp"
1 24 "manifest.xml"
600 RCDATA { "raw", 0x1234 }
INTRO AVI "app.ico"
LANGUAGE 12, 1
100 DIALOGEX 0, 0, 200, 80
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "A propos"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 140, 60, 50, 14
END
RC
printf '#define DS_SETFONT 0x40\n#define WS_POPUP 0x80000000\n#define WS_CAPTION 0xC00000\n#define WS_SYSMENU 0x80000\n' > "$T/defs.h"
printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"/>\n' > "$T/manifest.xml"

cat > "$T/delphi.rc" <<'RC'
TFORM1 RCDATA "form1.dfm"
TFORM2 RCDATA "form2.dfm"
PACKAGEINFO RCDATA "package.bin"
RC

for A in i686 x86_64; do
  (cd "$T" && $A-w64-mingw32-windres app.rc -O coff -o app-$A.o && $A-w64-mingw32-windres delphi.rc -O coff -o delphi-$A.o)
done

printf 'void __stdcall ExitProcess(unsigned);\nvoid start(void) { ExitProcess(0); }\n' > "$T/start.c"
printf 'static void *self = &self;\nvoid *Self(void) { return self; }\nint __stdcall DllMain(void *h, unsigned r, void *p) { return 1; }\n' > "$T/lib.c"
i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start,--disable-reloc-section "$T/start.c" "$T/app-i686.o" -lkernel32 -o app32.exe
x86_64-w64-mingw32-gcc -Os -s -nostdlib -shared -Wl,--dynamicbase,-e,DllMain "$T/lib.c" "$T/app-x86_64.o" -o app64.dll
x86_64-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,start "$T/start.c" -lkernel32 -o nores64.exe

# Class type information as the Delphi compiler lays it out: a cell pointing to the type
# information, then kind 7, the name, the class reference and the parent's cell.
cat > "$T/rtti.s" <<'ASM'
  .text
  .globl _start
_start:
  ret
  .balign 4
TObject_cell: .long TObject_ti
TObject_ti: .byte 7, 7
  .ascii "TObject"
  .long vmt, 0
TForm_cell: .long TForm_ti
TForm_ti: .byte 7, 5
  .ascii "TForm"
  .long vmt, TObject_cell
TForm1_cell: .long TForm1_ti
TForm1_ti: .byte 7, 6
  .ascii "TForm1"
  .long vmt, TForm_cell
TForm2_cell: .long TForm2_ti
TForm2_ti: .byte 7, 6
  .ascii "TForm2"
  .long vmt, TForm1_cell
TStray_cell: .long TStray_ti
TStray_ti: .byte 7, 6
  .ascii "TStray"
  .long vmt, 0x7FFFFFF0
  .ascii "TPlainOnly is only text"
vmt: .long 0
ASM
i686-w64-mingw32-as "$T/rtti.s" -o "$T/rtti.o"
i686-w64-mingw32-ld -s -e _start "$T/rtti.o" "$T/delphi-i686.o" -o delphi32.exe

# A CLI header in a section of its own for the .NET fixtures.
printf '  .section .clrhdr,"dr"\n  .long 72\n  .short 2, 5\n  .fill 64, 1, 0\n' > "$T/clr.s"
printf '  .text\n  .globl _start\n_start:\n  ret\n' > "$T/clrstart.s"
i686-w64-mingw32-as "$T/clr.s" -o "$T/clr32.o"
i686-w64-mingw32-as "$T/clrstart.s" -o "$T/clrstart32.o"
i686-w64-mingw32-ld -s -e _start "$T/clrstart32.o" "$T/clr32.o" -o dotnet32.exe
x86_64-w64-mingw32-as "$T/clr.s" -o "$T/clr64.o"
x86_64-w64-mingw32-as "$T/clrstart.s" -o "$T/clrstart64.o"
x86_64-w64-mingw32-ld -s --dll -e _start "$T/clrstart64.o" "$T/clr64.o" -o dotnet64.dll

$PY - <<'PY'
import struct
def headers(d):
    nt = struct.unpack_from('<I', d, 0x3C)[0]
    count, optsize = struct.unpack_from('<H', d, nt + 6)[0], struct.unpack_from('<H', d, nt + 20)[0]
    opt = nt + 24
    plus = struct.unpack_from('<H', d, opt)[0] == 0x20B
    dirs = opt + (112 if plus else 96)
    secs = [struct.unpack_from('<8sIIII', d, opt + optsize + 40 * i) for i in range(count)]
    return nt, opt, dirs, secs
def checksum(d, at):
    s = 0
    d2 = d + b'\0' * (-len(d) % 4)
    for i in range(len(d2) // 4):
        if i == at // 4: continue
        s += struct.unpack_from('<I', d2, 4 * i)[0]
        s = (s & 0xFFFFFFFF) + (s >> 32)
    s = (s & 0xFFFF) + (s >> 16); s = s + (s >> 16)
    return (s & 0xFFFF) + len(d)
for name in ('dotnet32.exe', 'dotnet64.dll'):
    d = bytearray(open(name, 'rb').read())
    nt, opt, dirs, secs = headers(d)
    rva = [s[2] for s in secs if s[0].rstrip(b'\0') == b'.clrhdr'][0]
    struct.pack_into('<II', d, dirs + 8 * 14, rva, 72)
    struct.pack_into('<I', d, opt + 64, checksum(bytes(d), opt + 64))
    open(name, 'wb').write(d)
d = bytearray(open('app32.exe', 'rb').read())
nt, opt, dirs, secs = headers(d)
d += b'OVERLAY-DATA' + b'\0' * (-(len(d) + 12) % 8)
cert = struct.pack('<IHH', 24, 0x200, 2) + b'CERTBYTES' + b'\0' * 7
struct.pack_into('<II', d, dirs + 8 * 4, len(d), len(cert))
d += cert
struct.pack_into('<I', d, opt + 64, checksum(bytes(d), opt + 64))
open('signed32.exe', 'wb').write(d)
d = bytearray(open('app32.exe', 'rb').read())
nt, opt, dirs, secs = headers(d)
struct.pack_into('<H', d, nt + 4, 0x1C2)
struct.pack_into('<H', d, opt + 68, 9)
struct.pack_into('<I', d, opt + 64, checksum(bytes(d), opt + 64))
open('wince.exe', 'wb').write(d)
for name in ('app32.exe', 'app64.dll', 'nores64.exe', 'delphi32.exe'):
    d = bytearray(open(name, 'rb').read())
    nt, opt, dirs, secs = headers(d)
    struct.pack_into('<I', d, opt + 64, checksum(bytes(d), opt + 64))
    open(name, 'wb').write(d)
PY

# The localization fixture.
$PY - "$T" <<'PY'
import struct, sys, os
t = sys.argv[1]
def entry(text, unicode=True):
    body = text.encode('utf-16-le') + b'\0\0' if unicode else text.encode('cp1252') + b'\0'
    body += b'\0' * (-(len(body) + 4) % 4)
    return struct.pack('<HH', len(body) + 4, 1 if unicode else 0) + body
block1 = entry('First message\r\n') + entry('Second %1\r\n')
block2 = entry('Ansi caf\u00e9\r\n', False) + entry('Last\r\n')
first = 4 + 12 * 2
open(os.path.join(t, 'loc.mc'), 'wb').write(struct.pack('<I', 2) + struct.pack('<III', 1, 2, first) +
    struct.pack('<III', 0x100, 0x101, first + len(block1)) + block1 + block2)
PY
cat > "$T/localize.rc" <<'RC'
#pragma code_page(65001)
LANGUAGE 9, 1
STRINGTABLE
BEGIN
  1 "Hello"
  2 "World %s"
  3 L"Caf\x00e9 \x263A"
  96 "Block seven"
  111 "Last of block seven"
END
LANGUAGE 7, 1
STRINGTABLE
BEGIN
  32 "Nur deutsch"
END
LANGUAGE 9, 1
1 MESSAGETABLE "loc.mc"
1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 1,2,0,0
FILEFLAGSMASK 0x3f
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Fixture Company"
      VALUE "FileDescription", "Localization fixture"
      VALUE "FileVersion", "1.2.3.4"
    END
    BLOCK "040704E4"
    BEGIN
      VALUE "FileDescription", "Lokalisierung"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x407, 1252
  END
END
300 ACCELERATORS
BEGIN
  "O", 201, VIRTKEY, CONTROL
  "S", 202, VIRTKEY, CONTROL, SHIFT
  "^Q", 203
  0x70, 204, VIRTKEY, ALT
END
IDI_APP ICON "app.ico"
400 CURSOR "app.cur"
500 BITMAP "app.bmp"
1 24 "manifest.xml"
600 RCDATA { "raw", 0x1234 }
GUIDE HELPTEXT { "help text" }
7 240 { 1, 2, 3 }
RC
(cd "$T" && i686-w64-mingw32-windres localize.rc -O coff -o localize.o)
i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start,--disable-reloc-section "$T/start.c" "$T/localize.o" -lkernel32 -o localize32.exe
$PY - <<'PY'
import struct
d = bytearray(open('localize32.exe', 'rb').read())
nt = struct.unpack_from('<I', d, 0x3C)[0]
opt = nt + 24
struct.pack_into('<I', d, opt + 64, 0)
s = 0
for i in range(len(d) // 4):
    if i == (opt + 64) // 4: continue
    s += struct.unpack_from('<I', d, 4 * i)[0]
    s = (s & 0xFFFFFFFF) + (s >> 32)
s = (s & 0xFFFF) + (s >> 16); s = s + (s >> 16)
struct.pack_into('<I', d, opt + 64, (s & 0xFFFF) + len(d))
open('localize32.exe', 'wb').write(d)
PY
ls -l *.exe *.dll
