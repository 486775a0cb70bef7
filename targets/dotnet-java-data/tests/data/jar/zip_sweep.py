#!/usr/bin/env python3
"""The peer of the archive sweep: makes its archives with Python's zipfile (and the jar and zip
tools where installed) and reads archives back as zipfile reads them.

zip_sweep.py make FOLDER            writes every case's archive, FOLDER/<case>.jar
zip_sweep.py read DUMP ARCHIVE...   for each archive "== <file name>", then per entry in order
                                    "entry<TAB>name<TAB>sha1 of its bytes, or 'folder'<TAB>dump";
                                    a ".properties" entry's bytes go to DUMP/<dump> for Java to
                                    read; an archive zipfile refuses gives "!! <reason>"
"""
import hashlib
import io
import os
import shutil
import subprocess
import sys
import struct
import tempfile
import warnings
import zipfile

FIXED = (2024, 1, 2, 3, 4, 6)
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90wS\xde"
       b"\x00\x00\x00\x0cIDATx\x9cc\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef"
       b"\x00\x00\x00\x00IEND\xaeB`\x82")
MANIFEST = b"Manifest-Version: 1.0\r\nCreated-By: sweep\r\n\r\n"
BUNDLE = b"# texts\ntitle=Example\ngreeting=Hello\\u0021\nsame=Same\n"


def info(name, method=zipfile.ZIP_DEFLATED, comment=b"", extra=b""):
    entry = zipfile.ZipInfo(name, FIXED)
    entry.compress_type = method
    entry.external_attr = ((0o40755 << 16) | 0x10) if name.endswith("/") else (0o100644 << 16)
    entry.comment = comment
    entry.extra = extra
    return entry


def extra_field(tag, data):
    return struct.pack("<HH", tag, len(data)) + data


def archive(path, entries, method=zipfile.ZIP_DEFLATED, comment=b"", stream=False, zip64=False):
    """entries: (name, bytes) pairs; names ending in "/" are folders."""
    target = open(path, "wb")

    class Unseekable(io.RawIOBase):  # makes zipfile write data descriptors
        def writable(self):
            return True

        def write(self, data):
            return target.write(data)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # two entries of one name
        with zipfile.ZipFile(Unseekable() if stream else target, "w") as jar:
            jar.comment = comment
            for name, data in entries:
                if zip64 and not name.endswith("/"):
                    with jar.open(info(name, method), "w", force_zip64=True) as out:
                        out.write(data)
                else:
                    jar.writestr(info(name, method), data)
    target.close()


def rename_bytes(path, placeholder, raw):
    """Puts raw name bytes where zipfile wrote an ASCII placeholder of the same length, so the
    name is stored without the UTF-8 flag."""
    assert len(placeholder) == len(raw)
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(placeholder) == 2
    with open(path, "wb") as f:
        f.write(data.replace(placeholder, raw))


def by_tool(path, command, files):
    tool = shutil.which(command[0])
    if not tool:
        return
    with tempfile.TemporaryDirectory() as folder:
        for name, data in files:
            os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        subprocess.run([tool] + command[1:] + [os.path.abspath(path), "."], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name + ".jar")
    app = [("META-INF/", b""), ("META-INF/MANIFEST.MF", MANIFEST), ("com/", b""), ("com/example/", b""),
           ("com/example/Messages.properties", BUNDLE), ("com/example/readme.txt", b"not a bundle\n")]
    archive(at("Stored"), app, method=zipfile.ZIP_STORED)
    archive(at("Deflated"), app)
    archive(at("DataDescriptors"), app, stream=True)
    archive(at("StoredDataDescriptors"), app, method=zipfile.ZIP_STORED, stream=True)
    archive(at("Zip64"), app, zip64=True)
    archive(at("Bzip2"), app, method=zipfile.ZIP_BZIP2)
    archive(at("Lzma"), app, method=zipfile.ZIP_LZMA)
    archive(at("NoFolderEntries"), [("a/b/c/d/Deep.properties", b"k=deep\n"), ("x/Top.properties", b"t=top\n")])
    archive(at("Locales"), [("i18n/Messages.properties", BUNDLE), ("i18n/Messages_de.properties", b"title=Beispiel\n"),
                            ("i18n/Messages_fr_CA.properties", b"title=Exemple\n"),
                            ("i18n/Other.PROPERTIES", b"o=upper case extension\n")])
    archive(at("Utf8Names"), [("com/\u00dcnic\u00f6de/Meldung\u00e9n.properties", b"k=v\n"),
                              ("\u65e5\u672c/\u8a9e.properties", b"j=w\n"), ("\u00e9t\u00e9.txt", b"data\n")])
    archive(at("Cp437Names"), [("com/Xber/Mxldung.properties", b"k=v\n"), ("Xt.txt", b"data\n")])
    rename_bytes(at("Cp437Names"), b"com/Xber/", b"com/\x81ber/")  # "\x81" is "ü" in code page 437
    rename_bytes(at("Cp437Names"), b"Mxldung", b"M\x84ldung")      # "ä"
    rename_bytes(at("Cp437Names"), b"Xt.txt", b"\x82t.txt")        # "é"
    archive(at("Utf8NamesWithoutFlag"), [("XXber/k.properties", b"k=v\n")])
    rename_bytes(at("Utf8NamesWithoutFlag"), b"XXber/", "\u00fcber/".encode("utf-8"))
    archive(at("Comments"), app, comment=b"an archive comment")
    with zipfile.ZipFile(at("EntryComments"), "w") as jar:
        jar.writestr(info("Messages.properties", comment=b"an entry comment"), BUNDLE)
    archive(at("EmptyEntries"), [("Empty.properties", b""), ("empty.txt", b""), ("Blank.properties", b"\n\n# only\n")])
    archive(at("TwoOfOneName"), [("Messages.properties", b"k=first\n"), ("notes.txt", b"one\n"),
                                 ("Messages.properties", b"k=second\nj=more\n"), ("notes.txt", b"two\n")])
    archive(at("Picture"), [("images/logo.png", PNG), ("Messages.properties", BUNDLE)])
    archive(at("BinaryNeighbours"), [("lib/App.class", bytes(range(256)) * 4), ("Messages.properties", BUNDLE),
                                     ("lib/data.bin", b"\x00\xff" * 5000)])
    archive(at("BackslashNames"), [("com\\example\\Messages.properties", BUNDLE), ("com\\example\\notes.txt", b"n\n")])
    archive(at("FileAndFolderOfOneName"), [("res", b"a file\n"), ("res/Messages.properties", BUNDLE)])
    archive(at("LongName"), [("Messages.properties", BUNDLE), ("x" * 300 + ".txt", b"long\n")])
    archive(at("SpecialCharacters"), [("a b/#1 %20&'x'.properties", b"k=v\n"), ("d*e?:f|g.txt", b"odd\n")])
    with open(at("LeadingBytes"), "wb") as f:  # a launcher script before the archive, as some jars have
        f.write(b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n" + open(at("Deflated"), "rb").read())
    for name, entry in (("DotDot", "../escape.txt"), ("DotDotInside", "a/../../escape.txt"),
                        ("BackslashDotDot", "..\\escape.txt"), ("Absolute", "/tmp/ql-sweep-escape.txt"),
                        ("Drive", "C:/escape.txt")):
        archive(at(name), [("Messages.properties", BUNDLE), (entry, b"escaped\n")])
    whole = open(at("Deflated"), "rb").read()
    with open(at("Truncated"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(at("NoCentralDirectory"), "wb") as f:
        f.write(whole[: whole.rfind(b"PK\x01\x02") - 1])
    corrupt = bytearray(open(at("Stored"), "rb").read())
    corrupt[corrupt.find(b"title=Example") + 7] ^= 0x20  # the data no longer matches its CRC
    with open(at("BadCrc"), "wb") as f:
        f.write(bytes(corrupt))
    with open(at("NotAnArchive"), "wb") as f:
        f.write(b"title=this is a property file, not an archive\n")
    # Offsets in their 64-bit fields and a 64-bit end record, as an archive beyond 4 GB has them
    # (the end record's own fields saturated); and the count of an archive of more than 65,535
    # entries. Made small by lowering zipfile's limits, since unpacking the real thing takes long.
    for name, limits, fields in (("Zip64Offsets", {"ZIP64_LIMIT": 64}, {16: b"\xff\xff\xff\xff"}),
                                 ("Zip64Count", {"ZIP_FILECOUNT_LIMIT": 3}, {8: b"\xff\xff", 10: b"\xff\xff"})):
        saved = {key: getattr(zipfile, key) for key in limits}
        for key, value in limits.items():
            setattr(zipfile, key, value)
        try:
            archive(at(name), app)
        finally:
            for key, value in saved.items():
                setattr(zipfile, key, value)
        data = bytearray(open(at(name), "rb").read())
        end = data.rfind(b"PK\x05\x06")
        assert data.rfind(b"PK\x06\x06") > 0, "a 64-bit end record"
        for offset, value in fields.items():
            data[end + offset:end + offset + len(value)] = value
        with open(at(name), "wb") as f:
            f.write(bytes(data))
    with open(at("LeadingBytesZip64"), "wb") as f:
        f.write(b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n" + open(at("Zip64Offsets"), "rb").read())
    with zipfile.ZipFile(at("ExtraFields"), "w") as jar:
        jar.writestr(info("META-INF/", extra=extra_field(0xCAFE, b"")), b"")  # the jar tool's marker
        jar.writestr(info("Messages.properties", extra=extra_field(0x5455, b"\x01" + struct.pack("<I", 1700000000))),
                     BUNDLE)
        jar.writestr(info("data.bin", extra=extra_field(0x7777, b"unknown") + extra_field(0x6666, b"")), b"\x01\x02")
    # The local header names the entry otherwise than the central directory, which readers of
    # the whole archive follow.
    archive(at("CentralDisagrees"), [("Messages.properties", BUNDLE), ("notes.txt", b"n\n")])
    data = bytearray(open(at("CentralDisagrees"), "rb").read())
    local = data.find(b"Messages.properties")
    data[local:local + 19] = b"Massages.properties"
    with open(at("CentralDisagrees"), "wb") as f:
        f.write(bytes(data))
    # The end record counts fewer entries than the central directory holds.
    data = bytearray(open(at("Deflated"), "rb").read())
    end = data.rfind(b"PK\x05\x06")
    data[end + 8:end + 12] = struct.pack("<HH", 5, 5)
    with open(at("CountDisagrees"), "wb") as f:
        f.write(bytes(data))
    # An archive comment that holds an end record of its own (of an empty archive).
    archive(at("CommentWithEndRecord"), app, comment=b"x" + b"PK\x05\x06" + bytes(18))
    archive(at("LocaleOfTheBuild"), [("Messages.properties", BUNDLE), ("Messages_fi.properties", b"title=Vanha\n")])
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w") as jar:
        jar.writestr(info("inner/Inner.properties"), b"inner=Inner text\n")
    archive(at("NestedJar"), [("lib/inner.jar", inner.getvalue()), ("Messages.properties", BUNDLE)])
    archive(at("EmptyFolder"), [("docs/", b""), ("docs/empty/", b""), ("Messages.properties", BUNDLE)])
    archive(at("NoEntries"), [])
    archive(at("DotSegments"), [("./Messages.properties", BUNDLE), ("a//b.txt", b"b\n"), ("c/./d.txt", b"d\n")])
    # The UTF-8 flag on a name whose bytes are not UTF-8.
    with zipfile.ZipFile(at("FlaggedNotUtf8"), "w") as jar:
        entry = info("XXber.properties")
        entry.flag_bits |= 0x800
        jar.writestr(entry, BUNDLE)
        jar.writestr(info("notes.txt"), b"n\n")
    rename_bytes(at("FlaggedNotUtf8"), b"XXber", b"\xfc\xffber")
    tree = [("META-INF/MANIFEST.MF", MANIFEST), ("com/example/Messages.properties", BUNDLE),
            ("com/example/Labels_de.properties", b"ok=OK\n")]
    by_tool(at("JarTool"), ["jar", "--create", "--no-manifest", "--file"], tree)
    by_tool(at("ZipTool"), ["zip", "-q", "-r"], tree)
    by_tool(at("Encrypted"), ["zip", "-q", "-r", "-P", "secret"], tree)


def read(dump, archives):
    out = sys.stdout.buffer
    for path in archives:
        out.write(b"== " + os.path.basename(path).encode() + b"\n")
        stem = os.path.splitext(os.path.basename(path))[0]
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                jar = zipfile.ZipFile(path)
                lines = []
                for index, entry in enumerate(jar.infolist()):
                    if entry.is_dir():
                        lines.append("entry\t%s\tfolder\t-" % entry.filename)
                        continue
                    data = jar.open(entry).read()
                    file = "-"
                    if entry.filename.lower().endswith(".properties"):
                        file = "%s.%d.properties" % (stem, index)
                        with open(os.path.join(dump, file), "wb") as f:
                            f.write(data)
                    lines.append("entry\t%s\t%s\t%s" % (entry.filename, hashlib.sha1(data).hexdigest(), file))
            out.write("".join(line + "\n" for line in lines).encode("utf-8"))
        except Exception as error:  # what zipfile refuses, said on one line
            out.write(("!! %s\n" % str(error).replace("\n", " ")).encode("utf-8"))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        read(sys.argv[2], sys.argv[3:])
