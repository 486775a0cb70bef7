#!/usr/bin/python3
# The dBase sweep's tables, made and read by Python's dbf module (package python3-dbf):
#   dbf_sweep.py make FOLDER   for every table type the module writes (dBase III, Clipper, FoxPro,
#                              Visual FoxPro): a table of every field type it has (ALL_<type>),
#                              and one of texts and memos for every code page it knows
#                              (CP_<type>_<language driver byte>), and a long one (LONG_<type>, a
#                              table, a memo file and a memo longer than a reader's window), in folders of FOLDER of a few
#                              tables each; and FOLDER/manifest.txt, a line a table: its folder,
#                              name, type, the language driver byte, then the texts a translation
#                              writes (a name, a memo), tab-separated
#   dbf_sweep.py read FOLDER   every field of every record that is not deleted of the tables of the
#                              manifest, as the module reads it, a line each: "TABLE|record|FIELD=value", value "-" for a null
#                              (an empty text, an empty memo), else n: a number, t: a text in
#                              UTF-8 (a character field's trailing blanks, its padding, taken off), d: a date,
#                              s: a date and time (its milliseconds when they are not 0), l: 1 or
#                              0, x: bytes in hex
# Visual FoxPro tables have every field nullable: the module numbers the null flags by field
# position, Visual FoxPro by nullable field; with every field nullable the two agree.
import datetime
import os
import sys
import unicodedata
from decimal import Decimal

import dbf

# Texts of the code pages of several bytes a character: words of their languages.
SAMPLES = {
    'cp932': ('日本語のテキスト、カタカナ', 'こんにちは世界、翻訳'),
    'cp936': ('中文文本，简体字', '你好世界，翻译'),
    'cp949': ('한국어 텍스트입니다', '안녕하세요 세계, 번역'),
    'cp950': ('中文文本，繁體字', '你好世界，翻譯'),
    'utf8': ('Ünïcødé ✓ 日本 Ελληνικά Русский', 'Übersetzung ✓ 中文 עברית'),
    'ascii': ('plain ASCII text', 'translated ASCII'),
}
TYPES = ('db3', 'clp', 'fp', 'vfp')


def charset(codec):
    """The characters of a code page of one byte a character above ASCII, printable, in byte order."""
    chars = []
    for b in range(0x80, 0x100):
        try:
            c = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(c) != 1 or unicodedata.category(c)[0] in 'CZ' or c.encode(codec) != bytes([b]):
            continue
        chars.append(c)
    return ''.join(chars)


def texts(codec):
    """A text for the native fields and one a translation writes, both in the code page."""
    if codec in SAMPLES:
        return SAMPLES[codec]
    chars = charset(codec)
    return 'Text ' + chars, 'Tr ' + chars[::-1]


def all_types_spec(typ):
    if typ in ('db3', 'clp'):
        spec = ('ID N(6,0); NAME C(60); NAME_DE C(60); QTY N(12,0); PRICE N(12,2); RATIO F(18,8); '
                'BIG N(19,0); OK L; DAY D; NOTE M; NOTE_DE M')
        return spec + ('; WIDE C(300)' if typ == 'clp' else '')
    if typ == 'fp':
        return ('ID N(6,0); NAME C(60); NAME_DE C(60); QTY N(12,0); PRICE N(12,2); RATIO F(18,8); OK L; DAY D; '
                'NOTE M; NOTE_DE M; PIC P; GEN G')
    fields = ['ID I', 'NAME C(60)', 'NAME_DE C(60)', 'BIN C(8) binary', 'CUR Y', 'DBL B', 'QTY N(12,0)',
              'PRICE N(12,2)', 'RATIO F(18,8)', 'OK L', 'DAY D', 'TS T', 'NOTE M', 'NOTE_DE M', 'BNOTE M binary',
              'PIC P', 'GEN G']
    return '; '.join(f + ' null' for f in fields)


def all_types_rows(typ, text, memo):
    blob = bytes([0, 1, 0x7F, 0x80, 0xFF]) + b'GIF89a\x00'
    long_memo = (memo + ' ') * (3000 // (len(memo) + 1) + 1)
    if typ in ('db3', 'clp'):
        wide = ('W' * 299 + 'E',) if typ == 'clp' else ()
        return [
            (1, text[:60], None, -123456, 1234.5, -0.00012345, 1234567890123456789, True,
             datetime.date(2024, 2, 29), memo, None) + wide,
            (2, None, None, None, None, None, None, None, None, None, None) + ((None,) if wide else ()),
            (3, '0', None, 0, 0.0, 0.0, 0, False, datetime.date(1900, 1, 1), '0', None) + (('0',) if wide else ()),
            (4, 'Long', None, 999999999999, -9999999.99, 1e-8, -123456789012345678, None,
             datetime.date(1999, 12, 31), long_memo, None) + (('x' * 300,) if wide else ()),
            (5, 'Deleted', None, 5, 5.0, 5.0, 5, True, datetime.date(2000, 1, 1), 'gone', None) + (('d',) if wide else ()),
        ]
    if typ == 'fp':
        return [
            (1, text[:60], None, -123456, 1234.5, -0.00012345, True, datetime.date(2024, 2, 29), memo, None, blob,
             blob[::-1]),
            (2, None, None, None, None, None, None, None, None, None, None, None),
            (3, '0', None, 0, 0.0, 0.0, False, datetime.date(1900, 1, 1), '0', None, b'0', b'0'),
            (4, 'Long', None, 999999999999, -9999999.99, 1e-8, None, datetime.date(1999, 12, 31), long_memo, None,
             blob * 200, None),
            (5, 'Deleted', None, 5, 5.0, 5.0, True, datetime.date(2000, 1, 1), 'gone', None, None, None),
        ]
    null = dbf.Null
    return [
        (1, text[:60], None, b'\x00\x01\xff AB\x00', Decimal('-12345.6789'), -1.5e-300, -123456, 1234.5, -0.00012345,
         True, datetime.date(2024, 2, 29), datetime.datetime(2024, 2, 29, 13, 45, 30, 250000), memo, None, blob,
         blob, blob[::-1]),
        (2, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),
        (3, '0', None, b'0', Decimal('0'), 0.0, 0, 0.0, 0.0, False, datetime.date(1900, 1, 1),
         datetime.datetime(1900, 1, 1), '0', None, b'0', b'0', b'0'),
        (4, 'Long', None, None, Decimal('922337203685477.5807'), 1.7976931348623157e308, 999999999999, -9999999.99,
         1e-8, None, datetime.date(1999, 12, 31), datetime.datetime(1999, 12, 31, 23, 59, 59, 999000), long_memo,
         None, blob * 200, None, None),
        (5, 'Deleted', None, None, Decimal('5'), 5.0, 5, 5.0, 5.0, True, datetime.date(2000, 1, 1), None, 'gone',
         None, None, None, None),
        (-2147483647, 'Negative key', None, None, Decimal('-922337203685477.5807'), None, None, None, None, None, None,
         None, None, None, None, None, None),
    ]


# Tables a folder: a connection reads every table of its folder.
TABLES_A_FOLDER = 16
# Records of the long tables (about half a MB of records).
LONG_RECORDS = 1000


def make(folder):
    manifest = []
    for typ in TYPES:
        made = 0

        def place():
            sub = '%s-%d' % (typ, made // TABLES_A_FOLDER)
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
            return sub
        text, translation = texts('cp1252')
        name = 'ALL_' + typ.upper()
        sub = place()
        table = dbf.Table(os.path.join(folder, sub, name + '.dbf'), all_types_spec(typ), dbf_type=typ, codepage='cp1252')
        table.open(dbf.READ_WRITE)
        for row in all_types_rows(typ, text, text + ', ' + text):
            table.append(row)
        dbf.delete(table[4])
        table.close()
        made += 1
        manifest.append((sub, name, typ, 0x03, translation[:60], translation + '; ' + translation))
        for code, (codec, _) in sorted(dbf.code_pages.items()):
            if codec is None:
                continue
            text, translation = texts(codec)
            name = 'CP_%s_%02X' % (typ.upper(), code)
            spec = 'ID N(6,0); NAME C(254); NAME_DE C(254); NOTE M; NOTE_DE M'
            sub = place()
            table = dbf.Table(os.path.join(folder, sub, name + '.dbf'), spec, dbf_type=typ, codepage=codec)
            table.open(dbf.READ_WRITE)
            table.append((1, text, None, text + ' / ' + text, None))
            table.append((2, None, None, None, None))
            table.close()
            made += 1
            manifest.append((sub, name, typ, code, translation, translation + ' / ' + translation))
        # A table and a memo file longer than a reader's window, with a memo longer than it too.
        name = 'LONG_' + typ.upper()
        sub = place()
        table = dbf.Table(os.path.join(folder, sub, name + '.dbf'), 'ID N(6,0); NAME C(254); NAME_DE C(254); NOTE M; NOTE_DE M',
                          dbf_type=typ, codepage='cp1252')
        table.open(dbf.READ_WRITE)
        for number in range(1, LONG_RECORDS + 1):
            note = ('Long memo %d ' % number) * 30000 if number == LONG_RECORDS // 2 else ('Memo %d' % number if number % 7 == 0 else None)
            table.append((number, 'Name %d ' % number + 'x' * (number % 200), None, note, None))
        table.close()
        made += 1
        manifest.append((sub, name, typ, 0x03, 'Translated name', 'Translated memo'))
    with open(os.path.join(folder, 'manifest.txt'), 'w', encoding='utf-8') as out:
        for line in manifest:
            out.write('\t'.join(str(x) if not isinstance(x, int) else '%d' % x for x in line) + '\n')


def token(value, kind):
    if value is None or value is dbf.Null or (isinstance(value, (str, bytes)) and len(value) == 0):
        return '-'
    if isinstance(value, bool) or value is dbf.Truth or value is dbf.Falsth:
        return 'l:%d' % (1 if value else 0)
    if isinstance(value, (bytes, bytearray)):
        return 'x:' + value.hex()
    if isinstance(value, str):
        if kind == 'C':
            value = value.rstrip(' ')
        return 't:' + value.replace('\\', '\\\\').replace('\n', '\\n') if value else '-'
    if isinstance(value, datetime.datetime):
        text = 's:' + value.strftime('%Y-%m-%d %H:%M:%S')
        return text + ('.%03d' % (value.microsecond // 1000) if value.microsecond // 1000 else '')
    if isinstance(value, datetime.date):
        return 'd:' + value.strftime('%Y-%m-%d')
    if isinstance(value, float):
        return 'n:' + repr(value)
    if isinstance(value, (int, Decimal)):
        return 'n:' + str(value)
    return '?:' + repr(value)


def read(folder):
    out = sys.stdout
    # Clipper's wide character fields are read only as a Clipper table.
    with open(os.path.join(folder, 'manifest.txt'), encoding='utf-8') as manifest:
        tables = sorted(line.split('\t')[:3] for line in manifest)
    for sub, name, typ in tables:
        table = dbf.Table(os.path.join(folder, sub, name + '.dbf'), dbf_type=typ)
        table.open()
        for number, record in enumerate(table, 1):
            if dbf.is_deleted(record):
                continue
            for field in table.field_names:
                kind = chr(int(table.field_info(field)[0]))
                out.write('%s|%d|%s=%s\n' % (name, number, field.upper(), token(record[field], kind)))
        table.close()


if __name__ == '__main__':
    sys.stdout.reconfigure(encoding='utf-8')
    {'make': make, 'read': read}[sys.argv[1]](sys.argv[2])
