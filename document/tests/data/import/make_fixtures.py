#!/usr/bin/python3
"""Writes the import fixtures: CSV files through Python's csv module, dictionary files ("qld")
from their byte layout in both byte orders and every format version, a translation repository
file, and a TMX file through translate-toolkit's po2tmx. The outputs are committed; the tests do
not need this script or its tools."""
import csv
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (native English, German, Russian)
ENTRIES = [
    ("Open", "Öffnen", "Открыть"),
    ("Save as", "Speichern unter", "Сохранить как"),
    ("Line one\r\nLine two", "Zeile eins\r\nZeile zwei", "Строка один\r\nСтрока два"),
]

# Language records: primary id, code, sub id, country, code page, English name, native name.
LANGUAGES = [
    (9, "en", 1, "US", 1252, "English", "English"),
    (7, "de", 1, "DE", 1252, "German", "Deutsch"),
    (25, "ru", 1, "RU", 1251, "Russian", "Русский"),
]


def write_csv():
    for name, column in (("gestrings.csv", 1), ("ruwords.csv", 2)):
        encoding = "cp1252" if column == 1 else "cp1251"
        with open(os.path.join(HERE, name), "w", newline="", encoding=encoding) as f:
            w = csv.writer(f, quoting=csv.QUOTE_MINIMAL)
            w.writerow(["English", "Translation"])
            for e in ENTRIES[:2]:
                w.writerow([e[0], e[column]])
            w.writerow(['Say "Hi"', 'Sag "Hallo"' if column == 1 else 'Скажи "Привет"'])
    # Semicolons and a last line without a line break.
    with open(os.path.join(HERE, "frsemicolon.csv"), "w", newline="", encoding="cp1252") as f:
        w = csv.writer(f, delimiter=";", lineterminator="\r\n")
        w.writerow(["English", "French"])
        w.writerow(["Open", "Ouvrir"])
    with open(os.path.join(HERE, "frsemicolon.csv"), "a", newline="", encoding="cp1252") as f:
        f.write("Save as;Enregistrer sous")


class Qld:
    def __init__(self, version, little, ansi, optional=0):
        self.version, self.little, self.ansi, self.optional = version, little, ansi, optional
        self.order = "<" if little else ">"

    def word(self, v):
        return struct.pack(self.order + "H", v)

    def long(self, v):
        return struct.pack(self.order + "I", v)

    def text(self, s, codepage=1252):
        if self.ansi:
            data = s.encode("cp%d" % codepage)
            return self.word(len(data)) + data
        units = s.encode("utf-16-le" if self.little else "utf-16-be")
        return self.word(len(units) // 2) + units

    def code(self, s):
        if self.ansi:
            return s.encode("ascii")
        return s.encode("utf-16-le" if self.little else "utf-16-be")

    def language(self, lang, extra=0):
        primary, code, sub, country, cp, english, native = lang
        body = self.word(primary)
        if self.version >= 2:
            body += self.code(code)
        body += self.word(sub)
        if self.version >= 2:
            body += self.code(country)
        body += self.text("unused")
        if self.version >= 2:
            body += self.text("unused")
        if self.version >= 3:
            body += self.word(0)
        body += self.word(cp) + b"\x00" + self.text(english) + self.text(native, cp) + self.text("") + b"\x00"
        body += b"\xEE" * extra
        if self.version >= 3:
            body = self.word(len(body) + 2) + body
        return body

    def build(self, extra=0, entries=ENTRIES):
        records = b"".join(self.language(l, extra if i == 1 else 0) for i, l in enumerate(LANGUAGES))
        data = b""
        for e in entries:
            data += self.text(e[0])
            if self.optional in (1, 3):
                data += self.text("first optional")
            if self.optional in (1, 2):
                data += self.text("second optional")
            data += self.text(e[1], 1252) + self.text(e[2], 1251)
        header = bytearray(42)
        header[0:3] = b"QLD"
        header[3] = self.version
        header[4] = 1 if self.little else 0
        charform = 1 if self.ansi else 0
        if self.version == 1:
            header[5] = 0 if self.ansi else 1  # ignored in version 1: byte 7 decides
            header[7] = charform
        else:
            header[5] = charform
        header[6] = self.optional
        header[12:14] = self.word(len(LANGUAGES))
        header[14:18] = self.long(42)
        header[18:20] = self.word(len(entries))
        return bytes(header) + records + data


def write_qld():
    files = {
        "v3_utf16_le.qld": Qld(3, True, False).build(),
        "v3_utf16_be.qld": Qld(3, False, False).build(),
        "v3_ansi_le.qld": Qld(3, True, True).build(),
        "v3_ansi_be_padded.qld": Qld(3, False, True).build(extra=5),
        "v2_utf16_le_second_optional.qld": Qld(2, True, False, optional=2).build(),
        "v2_ansi_be_both_optional.qld": Qld(2, False, True, optional=1).build(),
        "v1_ansi_le.qld": Qld(1, True, True).build(),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


def write_btr():
    rows = "".join(
        "<STRING><ORIGINAL>'%s'</ORIGINAL><TRANSLATION>\"%s\"</TRANSLATION><TRANSLATION>%s</TRANSLATION></STRING>\n"
        % (e[0], e[1], e[2]) for e in ENTRIES[:2])
    rows += "<STRING><ORIGINAL>#39'Quoted'#39</ORIGINAL><TRANSLATION>Zitiert</TRANSLATION></STRING>\n"
    rows += "<STRING><TRANSLATION>no original</TRANSLATION></STRING>\n"
    text = ('<?xml version="1.0" encoding="utf-8"?>\n<TRANSLATIONS><HEAD><BASE-LOCALE>US en</BASE-LOCALE>'
            "<TARGET-LOCALE>DE de</TARGET-LOCALE><TARGET-LOCALE>RU ru</TARGET-LOCALE>"
            "<TARGET-LOCALE>DE de</TARGET-LOCALE></HEAD>\n<BODY>\n" + rows + "</BODY></TRANSLATIONS>\n")
    with open(os.path.join(HERE, "repository.xml"), "w", encoding="utf-8") as f:
        f.write(text)


def write_tmx():
    with tempfile.TemporaryDirectory() as work:
        po = os.path.join(work, "de.po")
        with open(po, "w", encoding="utf-8") as f:
            f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
            for e in ENTRIES[:2]:
                f.write('msgid "%s"\nmsgstr "%s"\n\n' % (e[0], e[1]))
        subprocess.run(["/usr/bin/po2tmx", "-l", "de-DE", po, "-o", os.path.join(HERE, "po2tmx_de.tmx")],
                       check=True, capture_output=True)


if __name__ == "__main__":
    write_csv()
    write_qld()
    write_btr()
    write_tmx()
