#!/usr/bin/env python3
"""The peer of the CSV import sweep: reads translation files with Python's csv module.

csv_peer.py FILE DELIMITER ENCODING [FILE DELIMITER ENCODING ...]

For each file "== " and its name, then one line per pair after the header line: the native text,
a TAB and the translation. The pair is taken from a row as the import takes it (the first field;
the second, or the third when the second is empty or one character long; blanks trimmed), so
that what differs is how the fields were split. Every character outside printable ASCII, and the
backslash, is written as a \\u escape of its UTF-16 units.
"""
import csv
import io
import sys

from peer_form import form


def field(row, index):
    return row[index] if index < len(row) else ""


def main(args):
    for at in range(0, len(args), 3):
        name, delimiter, encoding = args[at:at + 3]
        print("== " + name.rsplit("/", 1)[-1])
        with open(name, "rb") as f:
            text = f.read().decode(encoding)
        rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter))[1:]
        for row in rows:
            if not row:
                continue  # a blank line
            native, translation = field(row, 0), field(row, 1)
            if len(translation) <= 1:
                translation = field(row, 2)
            print(form(native.strip(" ")) + "\t" + form(translation.strip(" ")))


main(sys.argv[1:])
