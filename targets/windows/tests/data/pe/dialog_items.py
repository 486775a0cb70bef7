#!/usr/bin/python3
# Prints the controls of one dialog template of a PE file as pefile finds the resource, one line
# per control: <id> <x> <y> <cx> <cy>, positions and sizes as the template's signed 16-bit fields.
# Usage: dialog_items.py FILE DIALOG-ID
import struct
import sys

import pefile


def skip_sz_or_ord(data, at):
    if struct.unpack_from('<H', data, at)[0] == 0xFFFF:
        return at + 4
    while struct.unpack_from('<H', data, at)[0] != 0:
        at += 2
    return at + 2


def items(data):
    extended = struct.unpack_from('<HH', data, 0) == (1, 0xFFFF)
    if extended:
        _, _, _, _, style, count, _, _, _, _ = struct.unpack_from('<HHIIIHhhhh', data, 0)
        at = 26
    else:
        style, _, count, _, _, _, _ = struct.unpack_from('<IIHhhhh', data, 0)
        at = 18
    for _ in range(3):  # menu, class, title
        at = skip_sz_or_ord(data, at)
    if style & 0x40:  # DS_SETFONT: point size (and weight, italic, charset), then the face
        at += 6 if extended else 2
        at = skip_sz_or_ord(data, at)
    for _ in range(count):
        at = (at + 3) & ~3
        if extended:
            _, _, _, x, y, cx, cy, ident = struct.unpack_from('<IIIhhhhI', data, at)
            at += 24
        else:
            _, _, x, y, cx, cy, ident = struct.unpack_from('<IIhhhhH', data, at)
            at += 18
        at = skip_sz_or_ord(data, at)  # class
        at = skip_sz_or_ord(data, at)  # title
        at += 2 + struct.unpack_from('<H', data, at)[0]  # creation data
        yield ident, x, y, cx, cy


def main():
    pe = pefile.PE(sys.argv[1])
    wanted = int(sys.argv[2])
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if t.id != 5:
            continue
        for n in t.directory.entries:
            if n.id != wanted:
                continue
            s = n.directory.entries[0].data.struct
            for item in items(pe.get_data(s.OffsetToData, s.Size)):
                print(*item)
            return 0
    print('no dialog', wanted, file=sys.stderr)
    return 1


if __name__ == '__main__':
    sys.exit(main())
