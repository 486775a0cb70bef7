#!/bin/sh
# Makes the image-list fixtures: the bitmaps by netpbm (ppmmake, pbmmake, pnmcat, pnmpaste,
# ppmtobmp), put behind a common-controls image-list header ("IL", version 0x101) as
# ImageList_Write lays a list out: 16 x 16 images four to a row, the colour bitmap, then the
# mask (ILC_MASK). Then a text form holding the stream as the "Bitmap" of a TImageList, which
# make_fixtures.sh turns into a binary form stream.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
ppmmake red 16 16 > "$T/0.ppm"
ppmmake green 16 16 > "$T/1.ppm"
ppmmake blue 16 16 > "$T/2.ppm"
ppmmake black 16 16 > "$T/3.ppm"
pnmcat -lr "$T/0.ppm" "$T/1.ppm" "$T/2.ppm" "$T/3.ppm" > "$T/images.ppm"
ppmtobmp -bpp 24 "$T/images.ppm" > "$T/images.bmp" 2>/dev/null
# The mask: white (1, transparent) in the left half of the first image, black (opaque) elsewhere.
pbmmake -black 64 16 > "$T/mask.pbm"
pbmmake -white 8 16 > "$T/hole.pbm"
pnmpaste "$T/hole.pbm" 0 0 "$T/mask.pbm" > "$T/mask2.pbm"
ppmtobmp "$T/mask2.pbm" > "$T/mask.bmp" 2>/dev/null
/usr/bin/python3 - "$T" <<'PY'
import struct, sys
t = sys.argv[1]
images = open(t + '/images.bmp', 'rb').read()
mask = open(t + '/mask.bmp', 'rb').read()
# magic, version, images, capacity, grow, cx, cy, background CLR_NONE, flags ILC_MASK|ILC_COLOR24,
# four overlay indexes
head = struct.pack('<2sHHHHHHIH4h', b'IL', 0x101, 3, 4, 4, 16, 16, 0xFFFFFFFF, 0x0019, -1, -1, -1, -1)
data = head + images + mask
open('imagelist.dat', 'wb').write(data)
hexed = data.hex().upper()
lines = ''.join('\n      ' + hexed[i:i + 64] for i in range(0, len(hexed), 64))
open('imagelist.txt', 'w').write(
    'object ImagesForm: TImagesForm\n  Left = 100\n  Top = 100\n  Caption = \'Images\'\n'
    '  object ImageList1: TImageList\n    Left = 8\n    Top = 8\n    Bitmap = {' + lines + '}\n  end\nend\n')
PY
