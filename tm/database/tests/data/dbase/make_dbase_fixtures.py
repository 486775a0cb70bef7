#!/usr/bin/python3
# Makes the dBase fixtures of this folder: the tables with Python's dbf module (package
# python3-dbf), their index files from the dBase formats (no Debian tool writes .MDX or .NDX
# files). read_dbase_index.pl reads each index back with Perl's XBase module (package
# libdbd-xbase-perl), a reader that is not ours:
#   cd tm/database/tests/data/dbase && /usr/bin/python3 make_dbase_fixtures.py && ./check_fixtures.sh
#
# PRODUCTS: every field type python3-dbf writes (C, N, F, D, L and memo), wide numbers, empty
#   fields and a deleted record; its production index PRODUCTS.MDX (flagged in the header) has
#   the unique tag CODE and the non-unique tag NAME.
# ITEMS: a numeric key of 10 digits; ITEMS.NDX is unique on ID, ITEMS_TITLE.NDX is not unique.
# NOTES: only a unique tag over an expression (UPPER(TXT)) and a non-unique one: no key.
import datetime
import os
import struct
from decimal import Decimal

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))
DAY = datetime.date(2024, 3, 1)


def remove(*names):
    for name in names:
        path = os.path.join(HERE, name)
        if os.path.exists(path):
            os.remove(path)


def make_table(name, fields, rows, deleted=()):
    path = os.path.join(HERE, name + '.DBF')
    table = dbf.Table(path, fields, codepage='cp1252', dbf_type='db3')
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for index in deleted:
        dbf.delete(table[index])
    table.close()
    # The date of the last update is that of the fixtures, not of the day they were made.
    with open(path, 'r+b') as f:
        f.seek(1)
        f.write(bytes([DAY.year - 1900, DAY.month, DAY.day]))
    return path


def records(path):
    """(deleted, {field: raw bytes}) of every record, from the file's own layout."""
    data = open(path, 'rb').read()
    count, header, length = struct.unpack('<IHH', data[4:12])
    fields, at, offset = [], 32, 1
    while data[at] != 0x0D:
        fname = data[at:at + 11].split(b'\0')[0].decode()
        flen = data[at + 16]
        fields.append((fname, offset, flen))
        offset += flen
        at += 32
    result = []
    for i in range(count):
        rec = data[header + i * length:header + (i + 1) * length]
        result.append((rec[0:1] == b'*', {n: rec[o:o + l] for n, o, l in fields}))
    return result


def flag_production_index(path):
    with open(path, 'r+b') as f:
        f.seek(28)
        f.write(b'\x01')


def sorted_keys(path, key, unique):
    """(key bytes, record number) in key order; deleted records stay in an index, as in dBase."""
    entries = [(key(fields), n + 1) for n, (_, fields) in enumerate(records(path))]
    entries.sort(key=lambda e: (e[0], e[1]))
    if unique:
        kept, seen = [], set()
        for k, n in entries:
            if k not in seen:
                seen.add(k)
                kept.append((k, n))
        entries = kept
    return entries


def write_mdx(table_path, tags):
    """A production index: a header, its table of tags, then per tag a header block and one leaf."""
    block = 1024
    stem = os.path.splitext(os.path.basename(table_path))[0]
    head = bytearray(block * 3)  # the header and a table of 48 tag entries of 32 bytes
    head[0] = 2
    head[1:4] = bytes([DAY.year - 1900, DAY.month, DAY.day])
    head[4:4 + len(stem)] = stem.encode()
    struct.pack_into('<HH', head, 20, block // 512, block)
    head[24] = 1      # production index
    head[25] = 48     # tag entries
    head[26] = 32     # length of a tag entry
    struct.pack_into('<H', head, 28, len(tags))
    body = bytearray()
    for i, (name, expression, unique, key_length, key) in enumerate(tags):
        header_page = (len(head) + len(body)) // 512
        leaf_page = header_page + block // 512
        entry = 544 + i * 32
        struct.pack_into('<I', head, entry, header_page)
        head[entry + 4:entry + 4 + len(name)] = name.encode()
        head[entry + 15] = 0x10
        head[entry + 20:entry + 21] = b'C'
        record_length = (key_length + 4 + 3) // 4 * 4
        tag = bytearray(block)
        struct.pack_into('<II', tag, 0, leaf_page, 0)
        tag[8] = 0x10
        tag[9:10] = b'C'
        struct.pack_into('<HHHH', tag, 12, key_length, (block - 12) // record_length, 0, record_length)
        tag[23] = 0x40 if unique else 0
        tag[24:24 + len(expression)] = expression.encode()
        leaf = bytearray(block)
        keys = sorted_keys(table_path, key, unique)
        assert 12 + len(keys) * record_length <= block
        struct.pack_into('<II', leaf, 0, len(keys), 0)
        for n, (k, recno) in enumerate(keys):
            at = 8 + n * record_length
            struct.pack_into('<I', leaf, at, recno)
            leaf[at + 4:at + 4 + key_length] = k.ljust(key_length, b' ')
        body += tag + leaf
    total = (len(head) + len(body)) // 512
    struct.pack_into('<III', head, 32, total, total, 0)
    head[44:47] = bytes([DAY.year - 1900, DAY.month, DAY.day])
    with open(os.path.splitext(table_path)[0] + '.MDX', 'wb') as f:
        f.write(head + body)


def write_ndx(table_path, name, expression, unique, numeric, key_length, key):
    """A dBase III index: a header page and one leaf page."""
    record_length = (key_length + 8 + 3) // 4 * 4
    head = bytearray(512)
    struct.pack_into('<II', head, 0, 1, 2)
    struct.pack_into('<HHHH', head, 12, key_length, (512 - 4) // record_length, 1 if numeric else 0, record_length)
    head[23] = 1 if unique else 0
    head[24:24 + len(expression)] = expression.encode()
    page = bytearray(512)
    keys = sorted_keys(table_path, key, unique)
    assert 4 + len(keys) * record_length <= 512
    struct.pack_into('<I', page, 0, len(keys))
    for n, (k, recno) in enumerate(keys):
        at = 4 + n * record_length
        struct.pack_into('<II', page, at, 0, recno)
        page[at + 8:at + 8 + key_length] = struct.pack('<d', k) if numeric else k.ljust(key_length, b' ')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(head + page)


remove('PRODUCTS.DBF', 'PRODUCTS.DBT', 'PRODUCTS.MDX', 'ITEMS.DBF', 'ITEMS.NDX', 'ITEMS_TITLE.NDX',
       'NOTES.DBF', 'NOTES.MDX')

products = make_table(
    'PRODUCTS',
    'CODE C(6); NAME C(30); NAME_DE C(30); NOTE C(40); DESCR M; DESCR_DE M; QTY N(12,0); PRICE N(19,4); '
    'BIG N(19,0); WEIGHT F(10,3); ADDED D; ACTIVE L',
    [
        ('A1', 'Apple', '', 'fruit', 'A red apple', '', 9876543210, Decimal('12345678901234.5678'),
         1234567890123456789, 1.25, datetime.date(2024, 1, 15), True),
        ('B2', 'Pear', '', '', '', '', None, None, None, None, None, None),
        ('C3', 'Plum', 'Pflaume', '', 'Sweet plum', 'S\xfc\xdfe Pflaume', 0, Decimal('-0.5'), -123, 0.001,
         datetime.date(1999, 12, 31), False),
        ('D4', 'Gone', '', 'deleted', 'Never seen', '', 7, Decimal('7'), 7, 7.0, datetime.date(2001, 2, 3), True),
        ('E5', 'Caf\xe9', '', '', 'Caf\xe9 au lait', '', -9876543210, Decimal('-1234567890123.4567'),
         -123456789012345678, -12.5, datetime.date(2020, 2, 29), None),
        ('F6', '', '', 'no name', '', '', 1, None, None, None, None, True),
    ],
    deleted=[3])
flag_production_index(products)
write_mdx(products, [
    ('CODE', 'CODE', True, 6, lambda f: f['CODE']),
    ('NAME', 'NAME', False, 30, lambda f: f['NAME']),
])

items = make_table(
    'ITEMS', 'ID N(12,0); TITLE C(30); TITLE_DE C(30)',
    [(9876543210, 'Title one', ''), (2, 'Caf\xe9', ''), (3, 'Gone', ''), (4, 'Title one', '')],
    deleted=[2])
write_ndx(items, 'ITEMS.NDX', 'ID', True, True, 8, lambda f: float(f['ID'].strip()))
write_ndx(items, 'ITEMS_TITLE.NDX', 'TITLE', False, False, 30, lambda f: f['TITLE'])

notes = make_table('NOTES', 'TXT C(20); TXT_DE C(20)', [('Hello', ''), ('hello', '')])
flag_production_index(notes)
write_mdx(notes, [
    ('UTXT', 'UPPER(TXT)', True, 20, lambda f: f['TXT'].upper()),
    ('TXT', 'TXT', False, 20, lambda f: f['TXT']),
])
