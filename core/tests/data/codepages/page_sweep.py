#!/usr/bin/env python3
"""Reads and writes every byte (and every lead and trail pair) of code pages as an independent
converter does: Python's codecs, or glibc's iconv (through ctypes) for a page Python lacks.

Arguments: one per page, "CODEPAGE:KIND:CONVERTER", KIND "sb" (single-byte), "db" (lead and
trail bytes) or "gb" (those and GB18030's four-byte sequences), CONVERTER "py:CODEC" or "iconv:NAME". Prints, per page:
  P CODEPAGE
  D BYTES UNITS   the UTF-16 units (hex) of the bytes (hex); "-" when the converter refuses them
  E UNITS BYTES   the bytes of one character; "-" when the page lacks it
The characters written are those the page reads, those every single-byte page given reads, and
a few more (private use, the replacement character, characters of several bytes in UTF-8).
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


class Iconv:
    def __init__(self, name):
        self.dec = libc.iconv_open(b"UTF-16LE", name.encode())
        self.enc = libc.iconv_open(name.encode(), b"UTF-16LE")
        if self.dec in (None, ctypes.c_void_p(-1).value):
            raise SystemExit("iconv has no " + name)

    @staticmethod
    def run(cd, data):
        libc.iconv(cd, None, None, None, None)
        src = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(len(data) * 4 + 16)
        sp, sl = ctypes.c_char_p(ctypes.addressof(src)), ctypes.c_size_t(len(data))
        dp, dl = ctypes.c_char_p(ctypes.addressof(out)), ctypes.c_size_t(len(out))
        if libc.iconv(cd, ctypes.byref(sp), ctypes.byref(sl), ctypes.byref(dp), ctypes.byref(dl)) == ctypes.c_size_t(-1).value:
            return None
        if libc.iconv(cd, None, None, ctypes.byref(dp), ctypes.byref(dl)) == ctypes.c_size_t(-1).value:
            return None
        return out.raw[:len(out) - dl.value]

    def decode(self, data):
        units = self.run(self.dec, data)
        return None if units is None else units.decode("utf-16-le", "surrogatepass")

    def encode(self, text):
        return self.run(self.enc, text.encode("utf-16-le", "surrogatepass"))


class Python:
    def __init__(self, codec):
        self.codec = codec

    def decode(self, data):
        try:
            return data.decode(self.codec)
        except UnicodeError:
            return None

    def encode(self, text):
        try:
            return text.encode(self.codec)
        except UnicodeError:
            return None


def units(text):
    return text.encode("utf-16-be", "surrogatepass").hex()


def inputs(kind):
    for b in range(256):
        yield bytes([b])
    if kind in ("db", "gb"):
        for lead in range(0x80, 0x100):
            for trail in range(256):
                yield bytes([lead, trail])
    if kind == "gb":  # GB18030's four-byte sequences of the Basic Multilingual Plane
        for b1 in range(0x81, 0x85):
            for b2 in range(0x30, 0x3A):
                for b3 in range(0x81, 0xFF):
                    for b4 in range(0x30, 0x3A):
                        yield bytes([b1, b2, b3, b4])


def main():
    pages = []
    for arg in sys.argv[1:]:
        cp, kind, conv = arg.split(":", 2)
        how, name = conv.split(":", 1)
        pages.append((cp, kind, Iconv(name) if how == "iconv" else Python(name)))
    read = {}
    for cp, kind, conv in pages:
        read[cp] = [(data, conv.decode(data)) for data in inputs(kind)]
    common = set()
    for cp, kind, conv in pages:
        if kind == "sb":
            common.update(t for _, t in read[cp] if t and len(t) == 1)
    common.update("\ue000\uf8ff\ufffd\u3000\u30fb\uff61\u20a9\u00a5\u203e\u2015\u2014\uffe0\uffe5")
    out = []
    for cp, kind, conv in pages:
        out.append("P " + cp)
        own = set()
        for data, text in read[cp]:
            out.append("D %s %s" % (data.hex(), "-" if text is None else units(text)))
            if text and len(text) == 1:
                own.add(text)
        for ch in sorted(own | common):
            if ch == "\0" or 0xD800 <= ord(ch) < 0xE000:
                continue
            data = conv.encode(ch)
            out.append("E %s %s" % (units(ch), "-" if data is None else data.hex()))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
