#!/usr/bin/env python3
"""Writes app.prc, a Palm OS resource database with forms, an alert, a menu bar, a string list,
strings, application strings and two bitmap families (from make_fixtures.sh), laid out as the
Palm OS resource formats describe them. Resources are written in key order with no gap after the
resource list, so that a rewrite that changes nothing gives the same bytes."""
import struct

def be16(v): return struct.pack(">H", v & 0xFFFF)
def be32(v): return struct.pack(">I", v & 0xFFFFFFFF)
def z(s): return s.encode("cp1252") + b"\0"
def even(b): return b + b"\0" * (len(b) & 1)

def form(bounds, modal, help_id, objects):
    """objects: list of (kind, record bytes); each record is followed by its strings."""
    header = bytearray(68)
    header[8:10] = be16(0x2000 if modal else 0)
    header[10:18] = b"".join(be16(v) for v in bounds)
    header[58:60] = be16(help_id)
    header[62:64] = be16(len(objects))
    table = bytearray()
    body = bytearray()
    start = 68 + 6 * len(objects)
    for kind, rec in objects:
        table += bytes([kind, 0]) + be32(start + len(body))
        body += even(rec)
    return bytes(header + table + body)

def rect(l, t, w, h): return be16(l) + be16(t) + be16(w) + be16(h)

def control(cid, bounds, text, style, font=0, graphic=None):
    ref = be32((graphic[0] << 16) | graphic[1]) if graphic else be32(0)
    rec = be16(cid) + rect(*bounds) + ref + be16(0x8000) + bytes([style, font, 0, 0])
    return rec + (z(text) if not graphic else b"")

def label(lid, x, y, text, font=0):
    return be16(lid) + be16(x) + be16(y) + be16(0x8000) + bytes([font, 0]) + be32(0) + z(text)

def title(bounds, text): return rect(*bounds) + be32(0) + z(text)

def field(fid, bounds, font=0):
    rec = bytearray(40); rec[0:2] = be16(fid); rec[2:10] = rect(*bounds); rec[38] = font
    return bytes(rec)

def lst(lid, bounds, items, font=0):
    rec = bytearray(32); rec[0:2] = be16(lid); rec[2:10] = rect(*bounds)
    rec[16:18] = be16(len(items)); rec[22] = font
    return bytes(rec) + b"\0\0\0\0" * len(items) + b"".join(z(i) for i in items)

def table(tid, bounds, cols, rows):
    rec = bytearray(74); rec[0:2] = be16(tid); rec[2:10] = rect(*bounds)
    rec[12:14] = be16(cols); rec[14:16] = be16(rows)
    return bytes(rec)

def bitmap(x, y, bid): return be16(0) + be16(x) + be16(y) + be16(bid)
def graffiti(x, y): return be16(x) + be16(y)
def scrollbar(sid, bounds):
    rec = bytearray(24); rec[0:8] = rect(*bounds); rec[8:10] = be16(sid)
    return bytes(rec)
def line(): return rect(0, 0, 10, 10)

main_form = form((0, 0, 160, 160), False, 0, [
    (9, title((0, 0, 160, 15), "Demo")),
    (8, label(1001, 5, 20, "Name:", 1)),
    (1, control(1002, (5, 140, 36, 12), "OK", 0)),
    (1, control(1003, (5, 60, 60, 12), "Remember", 2)),
    (1, control(1004, (50, 140, 20, 12), "", 1, graphic=(2000, 2001))),
    (0, field(1005, (40, 20, 100, 12), 0)),
    (2, lst(1006, (5, 80, 60, 22), ["Red", "Green"])),
    (3, table(1007, (70, 80, 80, 40), 3, 2)),
    (4, bitmap(130, 1, 1000)),
    (5, line()),
    (11, graffiti(140, 150)),
    (13, scrollbar(1008, (150, 20, 7, 100))),
])
modal_form = form((2, 40, 156, 118), True, 1100, [
    (9, title((0, 0, 156, 15), "Options")),
    (1, control(1101, (5, 100, 36, 12), "Done", 0)),
])

alert = be16(2) + be16(0) + be16(2) + be16(0) + z("Delete") + z("Delete the record?") + z("OK") + z("Cancel")

def menubar(menus):
    """menus: list of (title, [(id, command, text)])."""
    n = len(menus)
    header = bytearray(32); header[30:32] = be16(n)
    items_start = 32 + 34 * n
    item_count = sum(len(items) for _, items in menus)
    strings_start = items_start + 8 * item_count
    strings = bytearray(); records = bytearray(); pulldowns = bytearray()
    left = 0; item_index = 0
    for mtitle, items in menus:
        title_at = strings_start + len(strings); strings += z(mtitle)
        rec = bytearray(34)
        rec[4:12] = rect(left, 14, 80, 11 * len(items))
        rec[16:24] = rect(left + 2, 0, 6 * len(mtitle) + 8, 12)
        rec[24:28] = be32(title_at)
        rec[28:30] = be16(len(items))
        rec[30:34] = be32(items_start + 8 * item_index)
        pulldowns += rec
        for iid, cmd, text in items:
            records += be16(iid) + bytes([ord(cmd) if cmd else 0, 0]) + be32(strings_start + len(strings))
            strings += z(text)
            item_index += 1
        left += 6 * len(mtitle) + 8
    return bytes(header + pulldowns + records + strings)

mbar = menubar([("Record", [(1000, "N", "New"), (1001, "D", "Delete")]),
                ("Options", [(1100, "R", "Preferences"), (1101, None, "About")])])

stl = z("Color: ") + be16(3) + z("Red") + z("Green") + z("Blue")
ais = b"".join(z(s) for s in ["Unfiled", "Business", "Personal"] + [""] * 13)

resources = [
    (b"code", 1, b"\x4e\x56\x00\x00\x4e\x5e\x4e\x75"),
    (b"tFRM", 1000, main_form),
    (b"tFRM", 1100, modal_form),
    (b"Talt", 1000, alert),
    (b"MBAR", 1000, mbar),
    (b"tSTL", 1000, stl),
    (b"tSTR", 1000, z("Hello world")),
    (b"tSTR", 200, z("Second \"quoted\" string\\nwith a break")),
    (b"tAIN", 1000, z("Demo")),
    (b"tAIS", 1000, ais),
    (b"tver", 1, z("1.0")),
    (b"taic", 1000, z("Unfiled")),
    (b"Tbmp", 1000, open("family_1_8.palm", "rb").read()),
    (b"tAIB", 1000, open("family_compressed.palm", "rb").read()),
]

def key(r):
    return str(struct.unpack(">I", r[0])[0]) + str(r[1])
resources.sort(key=key)

header = bytearray(78)
name = b"DemoApp"
header[0:len(name)] = name
header[32:34] = be16(0x0001)
header[34:36] = be16(1)
header[36:40] = be32(0xB5A4C3D2)
header[40:44] = be32(0xB5A4C3D3)
header[60:64] = b"appl"
header[64:68] = b"DEMO"
header[76:78] = be16(len(resources))
entries = bytearray()
offset = 78 + 10 * len(resources)
for rtype, rid, data in resources:
    entries += rtype + be16(rid) + be32(offset)
    offset += len(data)
with open("app.prc", "wb") as f:
    f.write(bytes(header + entries) + b"".join(r[2] for r in resources))
