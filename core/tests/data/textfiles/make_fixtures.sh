#!/bin/sh
# Makes the text-file fixtures with iconv from one UTF-8 text; run in this folder.
set -e
text='Zoë\r\n😀 smile\r\n'
printf '\357\273\277'"$text" > utf8_bom.txt
{ printf '\377\376'; printf "$text" | iconv -f UTF-8 -t UTF-16LE; } > utf16le_bom.txt
{ printf '\376\377'; printf "$text" | iconv -f UTF-8 -t UTF-16BE; } > utf16be_bom.txt
printf 'Zoë café\nline 2\n' | iconv -f UTF-8 -t CP1252 > cp1252_lf.txt
# UTF-16 cut inside its last unit: one byte too many.
{ cat utf16le_bom.txt; printf 'x'; } > utf16le_odd.txt
# The smile as two encoded surrogate halves (CESU-8), no mark.
printf '\355\240\275\355\270\200 smile\n' > cesu8.txt
