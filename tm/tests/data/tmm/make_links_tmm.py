#!/usr/bin/python3
# Writes links.tmm with struct alone: the map of the links (5, 100), (5, 101), (7, 100), as the
# header row id 42 changed at day 46000.5 (2025-12-09 12:00) with one page of 64 bytes gives it.
import struct

records = struct.pack("<ii2I", 5, 2, 100, 101) + struct.pack("<iiI", 7, 1, 100)
header = struct.pack("<iHHB7xd", 42, 64, 1, 0, 46000.5)
assert len(header) == 24
open("links.tmm", "wb").write(header + records)
# The one stored page of that map: the records, then the 0xFF filler up to the page size.
open("links.page1", "wb").write(records + b"\xff" * (64 - len(records)))
