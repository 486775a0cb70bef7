#!/usr/bin/python3
"""Reads a ".tmm" map file, or the stored pages of one, with nothing but struct, and prints the
header and the records, one per line:

  read_tmm.py map.tmm               header id, page size, page count, flags, change time, records
  read_tmm.py --pages SIZE P1 P2..  the records of the pages (each page a file), up to the filler

Record lines read "key: v1 v2 ...". Exits 1 on a file that breaks off."""
import struct
import sys


def records(data, stop_at_filler):
    pos = 0
    out = []
    while pos < len(data):
        if stop_at_filler and (len(data) - pos < 4 or struct.unpack_from("<i", data, pos)[0] == -1):
            if data[pos:] != b"\xff" * (len(data) - pos):
                sys.exit("garbage after the records")
            break
        if len(data) - pos < 8:
            sys.exit("record breaks off at %d" % pos)
        key, n = struct.unpack_from("<ii", data, pos)
        pos += 8
        if n < 0 or pos + 4 * n > len(data):
            sys.exit("bad value count %d at %d" % (n, pos))
        values = struct.unpack_from("<%dI" % n, data, pos)
        pos += 4 * n
        out.append("%d: %s" % (key, " ".join(str(v) for v in values)))
    return out


def main():
    if sys.argv[1] == "--pages":
        size = int(sys.argv[2])
        data = b""
        for name in sys.argv[3:]:
            page = open(name, "rb").read()
            if len(page) != size:
                sys.exit("page %s has %d bytes" % (name, len(page)))
            data += page
        print("\n".join(records(data, True)))
        return
    data = open(sys.argv[1], "rb").read()
    if len(data) < 24:
        sys.exit("no header")
    header_id, page_size, pages, flags = struct.unpack_from("<iHHB", data, 0)
    (changed,) = struct.unpack_from("<d", data, 16)
    print("header %d pagesize %d pages %d flags %d changed %.6f" % (header_id, page_size, pages, flags, changed))
    print("\n".join(records(data[24:], False)))


main()
