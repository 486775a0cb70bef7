#!/usr/bin/python3
# Writes the small pictures the sample script names: a 2x2 24-bit bitmap, an icon and a cursor of
# one 2x2 image each, and a message table of one ANSI message; re-run to remake them.
import struct

def dib(width, height, rows, mask_rows=0):
    # BITMAPINFOHEADER + 24-bit pixels (rows padded to 4 bytes) + optional 1-bit AND mask.
    stride = (width * 3 + 3) // 4 * 4
    pixels = b''.join(bytes(rows[y]) + b'\0' * (stride - width * 3) for y in range(height))
    mask = b'\0\0\0\0' * mask_rows
    head = struct.pack('<IiiHHIIiiII', 40, width, height * (2 if mask_rows else 1), 1, 24, 0,
                       len(pixels) + len(mask), 0, 0, 0, 0)
    return head + pixels + mask

rows = [[0, 0, 255, 0, 255, 0], [255, 0, 0, 255, 255, 255]]
image = dib(2, 2, rows)
with open('logo.bmp', 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', 14 + len(image), 0, 0, 54) + image)
for name, kind, hot in (('app.ico', 1, (1, 24)), ('arrow.cur', 2, (0, 0))):
    data = dib(2, 2, rows, mask_rows=2)
    with open(name, 'wb') as f:
        f.write(struct.pack('<HHH', 0, kind, 1))
        f.write(struct.pack('<BBBBHHII', 2, 2, 0, 0, hot[0], hot[1], len(data), 22))
        f.write(data)
text = b'Disk full\r\n\0\0'
entry = struct.pack('<HH', 4 + len(text), 0) + text
with open('messages.bin', 'wb') as f:
    f.write(struct.pack('<IIII', 1, 1, 1, 16) + entry)
