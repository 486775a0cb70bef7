#!/usr/bin/env bash
# Makes the Palm fixtures: bitmaps of every version and compression written by netpbm's
# pnmtopalm, each with palmtopnm's decoding of it (.pnm), and a resource database (app.prc) with
# forms, alerts, menus, strings, string lists and bitmap families written by make_prc.py.
# Needs netpbm (Debian package "netpbm") and python3.
set -euo pipefail
cd "$(dirname "$0")"
DATA=$(netpbm-config --datadir 2>/dev/null || echo /usr/share/netpbm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 21 x 9 picture with runs, repeated rows and single pixels, so every compression has work.
python3 - "$work/colour.ppm" <<'PY'
import sys
w, h = 21, 9
colours = [(255,255,255),(0,0,0),(255,0,0),(0,153,255),(255,204,0),(51,102,51),(119,119,119),(192,192,192)]
rows = []
for y in range(h):
    row = []
    for x in range(w):
        if y in (3, 4): c = colours[(x // 4) % 8]         # runs
        elif y == 5: c = colours[(x * 3 + y) % 8]          # no runs
        else: c = colours[((x // 7) + y // 2) % 8]
        row.append(c)
    rows.append(row)
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for row in rows:
        for c in row: f.write(bytes(c))
PY
pnmremap -quiet -mapfile="$DATA/palmcolor8.map" "$work/colour.ppm" > "$work/c8.ppm"
ppmtopgm "$work/colour.ppm" > "$work/gray.pgm"
pnmremap -quiet -mapfile="$DATA/palmgray2.map" "$work/gray.pgm" > "$work/g2.pgm"
pnmremap -quiet -mapfile="$DATA/palmgray4.map" "$work/gray.pgm" > "$work/g4.pgm"
pamthreshold -simple "$work/gray.pgm" 2>/dev/null | pamtopnm > "$work/g1.pbm"

make() {  # name input options...
  local name=$1 input=$2; shift 2
  pnmtopalm "$@" "$input" > "$name.palm"
  palmtopnm "$name.palm" > "$name.pnm"
}
make v0_1bit "$work/g1.pbm"
make v1_2bit "$work/g2.pgm" -depth=2
make v1_4bit "$work/g4.pgm" -depth=4
make v1_8bit "$work/c8.ppm" -depth=8
for depth in 1 8; do
  in=$work/c8.ppm; [ $depth = 1 ] && in=$work/g1.pbm
  make v2_${depth}bit_scanline "$in" -depth=$depth -scanline_compression
  make v2_${depth}bit_rle "$in" -depth=$depth -rle_compression
  make v2_${depth}bit_packbits "$in" -depth=$depth -packbits_compression
  make v3_${depth}bit "$in" -depth=$depth -density=144
  make v3_${depth}bit_scanline "$in" -depth=$depth -density=144 -scanline_compression
  make v3_${depth}bit_rle "$in" -depth=$depth -density=144 -rle_compression
  make v3_${depth}bit_packbits "$in" -depth=$depth -density=144 -packbits_compression
done
make v2_4bit_rle "$work/g4.pgm" -depth=4 -rle_compression

# Families for the database: 1-bit then 8-bit, chained by the next depth offset.
pnmtopalm -offset "$work/g1.pbm" > "$work/f1.palm"
pnmtopalm -depth=8 "$work/c8.ppm" > "$work/f8.palm"
pnmtopalm -offset -scanline_compression -depth=1 "$work/g1.pbm" > "$work/c1.palm"
# Each depth is padded to where its next depth offset points (pnmtopalm's own padding may fall
# short of it).
chain() {  # output first second
  python3 - "$@" <<'PY'
import struct, sys
out, first, second = sys.argv[1:]
a = open(first, "rb").read()
nxt = struct.unpack(">H", a[10:12])[0] * 4
a = a[:nxt] + b"\0" * max(0, nxt - len(a))
open(out, "wb").write(a + open(second, "rb").read())
PY
}
chain family_1_8.palm "$work/f1.palm" "$work/f8.palm"
chain family_compressed.palm "$work/c1.palm" "$work/f8.palm"

python3 make_prc.py
