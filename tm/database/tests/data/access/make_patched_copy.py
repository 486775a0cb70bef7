#!/usr/bin/env python3
"""Writes a copy of ASampleDatabase.accdb with names and keys patched in its catalogue.

No public Access file at hand has table or column names that are not ASCII, nor a table keyed by
a binary column or by values that repeat. This copy has, made by patching bytes of the original in
place (names of the same length, key column numbers), so that mdb-export still reads it:

- the table "Asset Items" is named "Geräteliste", its columns "Asset No" (the primary key), "Make"
  and "Model" are named "Gerät Nr", "Maße" and "Τύπος";
- the primary key of MSysObjects is "ParentId" with its binary column "Owner" (instead of "Id"),
  whose values repeat (and some that differ as bytes read alike as text);
- the primary key of MSysNavPaneGroups is "GroupCategoryID", whose values repeat (instead of "Id").

Usage: make_patched_copy.py ASampleDatabase.accdb OUTPUT.accdb
"""
import hashlib
import struct
import sys

PAGE = 4096
# The original, as mdbtools' test data has it.
EXPECTED = "3ee857f318f953758970e2981ba6435d0240212365d1f2110ccd571d6db6a9fb"


def table_definition(data, page):
    """The columns, real indexes and logical indexes of the table definition at page (Jet 4/ACE)."""
    at = page * PAGE
    if data[at] != 2:
        sys.exit(f"page {page} holds no table definition")
    (column_count,) = struct.unpack_from("<H", data, at + 0x2D)
    index_count, real_index_count = struct.unpack_from("<II", data, at + 0x2F)
    offset = at + 0x3F + real_index_count * 12
    columns = []
    for _ in range(column_count):
        (number,) = struct.unpack_from("<H", data, offset + 5)
        columns.append({"type": data[offset], "number": number})
        offset += 25
    for column in columns:
        (length,) = struct.unpack_from("<H", data, offset)
        column["name_at"] = offset + 2
        column["name"] = data[offset + 2:offset + 2 + length].decode("utf-16-le")
        offset += 2 + length
    real_indexes = []
    for _ in range(real_index_count):
        keys = [struct.unpack_from("<H", data, offset + 4 + 3 * k)[0] for k in range(10)]
        real_indexes.append({"at": offset, "keys": [k for k in keys if k != 0xFFFF]})
        offset += 52
    indexes = []
    for _ in range(index_count):
        (real,) = struct.unpack_from("<I", data, offset + 8)
        indexes.append({"real": real, "type": data[offset + 23]})
        offset += 28
    return columns, real_indexes, indexes


def column(columns, name):
    for c in columns:
        if c["name"] == name:
            return c
    sys.exit(f"no column {name}")


def rename_column(data, page, old, new):
    columns, _, _ = table_definition(data, page)
    c = column(columns, old)
    if len(old) != len(new):
        sys.exit("a name keeps its length")
    data[c["name_at"]:c["name_at"] + 2 * len(new)] = new.encode("utf-16-le")


def rekey(data, page, old, new):
    """The primary key of the table at page, on the one column old, becomes one on the columns new."""
    columns, real_indexes, indexes = table_definition(data, page)
    primary = [i for i in indexes if i["type"] == 1]
    if len(primary) != 1:
        sys.exit(f"page {page}: no single primary key")
    real = real_indexes[primary[0]["real"]]
    if real["keys"] != [column(columns, old)["number"]]:
        sys.exit(f"page {page}: the primary key is not {old}")
    for k, name in enumerate(new):
        # A key column: its number and its order (1: ascending).
        struct.pack_into("<HB", data, real["at"] + 4 + 3 * k, column(columns, name)["number"], 1)


def rename_table(data, page, offset, old, new):
    """The table's name in its MSysObjects row, an uncompressed UTF-16 text at page and offset."""
    at = page * PAGE + offset
    if data[at:at + 2 * len(old)] != old.encode("utf-16-le") or len(old) != len(new):
        sys.exit(f"no name {old} at page {page}, offset {offset}")
    data[at:at + 2 * len(new)] = new.encode("utf-16-le")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = bytearray(open(sys.argv[1], "rb").read())
    if hashlib.sha256(data).hexdigest() != EXPECTED:
        sys.exit(f"{sys.argv[1]} is not the ASampleDatabase.accdb of mdbtools' test data")
    # The table definitions are at the pages that MSysObjects gives as their ids.
    msys_objects, asset_items, nav_pane_groups = 2, 42, 86
    rename_table(data, 17, 813, "Asset Items", "Geräteliste")
    rename_column(data, asset_items, "Asset No", "Gerät Nr")
    rename_column(data, asset_items, "Make", "Maße")
    rename_column(data, asset_items, "Model", "Τύπος")
    rekey(data, msys_objects, "Id", ["ParentId", "Owner"])
    rekey(data, nav_pane_groups, "Id", ["GroupCategoryID"])
    with open(sys.argv[2], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
