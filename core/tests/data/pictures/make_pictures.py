#!/usr/bin/env python3
"""Writes the tiny picture fixtures of the picture tests.

PNG through Python's zlib, BMP/ICO/GIF by their published layouts, JPEG through libjpeg (a small
C program compiled on the fly with gcc). Run it in this folder; the results are committed so the
tests need none of these tools."""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# 3 x 2 pixels, rows top-down, (r, g, b)
PIXELS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
          [(255, 255, 255), (0, 0, 0), (128, 128, 128)]]
W, H = 3, 2


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def png():
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in PIXELS)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp24():
    stride = (W * 3 + 3) & ~3
    data = b""
    for row in reversed(PIXELS):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        data += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + info + data


def palette8():
    # Index i is grey i, except the first entries, which hold the fixture colours.
    colours = [px for row in PIXELS for px in row]
    pal = [(i, i, i) for i in range(256)]
    for i, c in enumerate(colours):
        pal[i] = c
    return pal, {c: i for i, c in enumerate(colours)}


def dib8(width, height_field, rows, extra=b""):
    pal, index = palette8()
    stride = (width + 3) & ~3
    data = b""
    for row in reversed(rows):
        line = bytes(index[px] for px in row)
        data += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height_field, 1, 8, 0, len(data) + len(extra), 0, 0, 256, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    return info + table + data + extra


def bmp8():
    dib = dib8(W, H, PIXELS)
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 14 + 40 + 1024) + dib


def ico8():
    # 4 x 4 icon, 8 bits per pixel, with its AND mask (left column transparent).
    rows = [[(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)] for _ in range(4)]
    mask = b"".join(bytes((0x80, 0, 0, 0)) for _ in range(4))
    image = dib8(4, 8, rows, mask)
    entry = struct.pack("<BBBBHHII", 4, 4, 0, 0, 1, 8, len(image), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def gif():
    colours = [px for row in PIXELS for px in row] + [(0, 0, 0)] * 2  # 8 entries, min code size 3
    table = b"".join(bytes(c) for c in colours)
    indexes = [y * W + x for y in range(H) for x in range(W)]
    min_size = 3
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    codes = []
    # A clear code before every literal pair keeps the code width fixed.
    for i in range(0, len(indexes), 2):
        codes.append(clear)
        codes.extend(indexes[i:i + 2])
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes((len(out[i:i + 255]),)) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF2, 0, 0) + table +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0) + bytes((min_size,)) + blocks + b"\0" + b"\x3b")


JPEG_WRITER = r"""
#include <stdio.h>
#include <string.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
  int exif = argc > 2;
  struct jpeg_compress_struct c; struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e); jpeg_create_compress(&c);
  FILE* f = fopen(argv[1], "wb"); jpeg_stdio_dest(&c, f);
  c.image_width = 8; c.image_height = 8; c.input_components = 3; c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c); jpeg_set_quality(&c, 90, TRUE);
  if (exif) c.write_JFIF_header = FALSE;
  jpeg_start_compress(&c, TRUE);
  if (exif) { static const unsigned char app1[] = "Exif\0\0MM\0*\0\0\0\x08\0\0"; jpeg_write_marker(&c, JPEG_APP0 + 1, app1, 16); }
  unsigned char row[24];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) { row[3*x] = (unsigned char)(x * 32); row[3*x+1] = (unsigned char)(y * 32); row[3*x+2] = 128; }
    JSAMPROW r = row; jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c); jpeg_destroy_compress(&c); fclose(f); return 0;
}
"""


def jpegs():
    with tempfile.TemporaryDirectory() as tmp:
        src, exe = os.path.join(tmp, "w.c"), os.path.join(tmp, "w")
        with open(src, "w") as f:
            f.write(JPEG_WRITER)
        subprocess.check_call(["gcc", "-O1", "-o", exe, src, "-ljpeg"])
        subprocess.check_call([exe, os.path.join(HERE, "tiny.jpg")])
        subprocess.check_call([exe, os.path.join(HERE, "exif.jpg"), "exif"])


if __name__ == "__main__":
    write("tiny.png", png())
    write("tiny24.bmp", bmp24())
    write("tiny8.bmp", bmp8())
    write("tiny8.ico", ico8())
    write("tiny.gif", gif())
    jpegs()
