#!/bin/sh
# Makes the PE fixtures of the Windows target tests with binutils-mingw-w64-x86-64 (windres, as,
# dlltool, ld): a program that imports the Visual Basic 6 run-time and kernel32 and carries a
# menu, a string table and a named "AVI" resource, and a resource-only DLL without imports.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
P=x86_64-w64-mingw32
printf 'LIBRARY msvbvm60.dll\nEXPORTS\nrtcShell\n' > "$T/msvbvm60.def"
printf 'LIBRARY KERNEL32.dll\nEXPORTS\nExitProcess\n' > "$T/kernel32.def"
$P-dlltool -d "$T/msvbvm60.def" -l "$T/libmsvbvm60.a"
$P-dlltool -d "$T/kernel32.def" -l "$T/libkernel32.a"
printf '.globl start\nstart:\n  call rtcShell\n  call ExitProcess\n' > "$T/start.s"
$P-as "$T/start.s" -o "$T/start.o"
cat > "$T/app.rc" <<'RC'
100 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 101
  END
END
STRINGTABLE
BEGIN
  96 "Hello"
END
INTRO AVI "app.rc"
RC
# No C preprocessor is needed: the script goes to windres as it stands.
printf '#!/bin/sh\nfor A; do L="$A"; done\ncat "$L"\n' > "$T/pp.sh"
chmod +x "$T/pp.sh"
(cd "$T" && $P-windres --preprocessor="$T/pp.sh" app.rc -O coff -o res.o)
$P-ld -e start "$T/start.o" "$T/res.o" -L"$T" -lmsvbvm60 -lkernel32 -o vb6app.exe
$P-ld --dll -e 0 --no-entry "$T/res.o" -o resources.dll 2>/dev/null || $P-ld --dll "$T/res.o" -o resources.dll
