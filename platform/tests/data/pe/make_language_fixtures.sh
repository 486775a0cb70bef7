#!/bin/sh
# Makes languages64.dll with the MinGW-w64 cross tools (gcc-mingw-w64, binutils-mingw-w64): a
# resource-only x86_64 DLL whose resources exist in several languages, laid out as windres sorts
# them (ascending language ids, so Arabic 0401 hex comes first); the output is committed.
#   string table block 1 (ids 1, 2)  Arabic, German, English (United States): no neutral copy
#   menu 200                         Arabic, French: neither neutral nor English
#   dialog 300                       Arabic, neutral, German
#   string table block 2 (id 16)     German (Switzerland), English (United Kingdom)
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat > "$T/languages.rc" <<'RC'
LANGUAGE 1, 1
STRINGTABLE
BEGIN
  1 L"\x0625\x0639\x062f\x0627\x062f \x0627\x0644\x0635\x0641\x062d\x0629"
  2 "ar"
END
200 MENU
BEGIN
  MENUITEM L"\x0645\x0644\x0641", 201
END
300 DIALOGEX 0, 0, 100, 40
CAPTION "ar"
BEGIN
  LTEXT "ar", 1000, 5, 5, 50, 10
END
LANGUAGE 7, 1
STRINGTABLE
BEGIN
  1 "Seite einrichten"
  2 "de"
END
300 DIALOGEX 0, 0, 100, 40
CAPTION "de"
BEGIN
  LTEXT "de", 1000, 5, 5, 50, 10
END
LANGUAGE 7, 2
STRINGTABLE
BEGIN
  16 "de-CH"
END
LANGUAGE 9, 1
STRINGTABLE
BEGIN
  1 "Page Setup"
  2 "en"
END
LANGUAGE 9, 2
STRINGTABLE
BEGIN
  16 "en-GB"
END
LANGUAGE 12, 1
200 MENU
BEGIN
  MENUITEM "Fichier", 201
END
LANGUAGE 0, 0
300 DIALOGEX 0, 0, 100, 40
CAPTION "neutral"
BEGIN
  LTEXT "neutral", 1000, 5, 5, 50, 10
END
RC
x86_64-w64-mingw32-windres "$T/languages.rc" -O coff -o "$T/languages.o"
printf 'int DllMain(void) { return 1; }\n' > "$T/lib.c"
x86_64-w64-mingw32-gcc -Os -s -nostdlib -shared -Wl,-e,DllMain "$T/lib.c" "$T/languages.o" -o languages64.dll
