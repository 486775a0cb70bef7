#!/usr/bin/env python3
"""Makes the archive fixtures of the Java archive tests with Python's zipfile module.

app.jar     a small application: manifest, two bundles, a picture, a plain file, folder entries
empty.jar   no bundle and no picture
me.jar      a bundle below quillory/microedition (a Java ME archive)
evil.jar    an entry that climbs out of the extraction folder ("../escape.txt")
abs.jar     an entry with an absolute path
link.jar    a symbolic link entry
Run it in this folder; the results are committed so that the tests need no Python.
"""
import struct
import zipfile
import zlib


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


FIXED = (2024, 1, 2, 3, 4, 6)


def add(archive, name, data=b""):
    info = zipfile.ZipInfo(name, FIXED)
    info.compress_type = zipfile.ZIP_DEFLATED
    if name.endswith("/"):
        info.external_attr = (0o40755 << 16) | 0x10
    else:
        info.external_attr = 0o100644 << 16
    archive.writestr(info, data)


with zipfile.ZipFile("app.jar", "w") as jar:
    add(jar, "META-INF/")
    add(jar, "META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\nMain-Class: com.example.App\r\n\r\n")
    add(jar, "com/")
    add(jar, "com/example/")
    add(jar, "com/example/Messages.properties",
        b"# Texts of the application\ntitle=Example\ngreeting=Hello\\u0021\nsame=Same\n")
    add(jar, "com/example/Labels.properties", b"ok=OK button\ncancel=Cancel button\n")
    add(jar, "com/example/readme.txt", b"not a bundle\n")
    add(jar, "images/logo.png", png(2, 2, (255, 0, 0)))

with open("logo_fi.png", "wb") as picture:
    picture.write(png(2, 2, (0, 0, 255)))

with zipfile.ZipFile("empty.jar", "w") as jar:
    add(jar, "META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n\r\n")
    add(jar, "data/notes.txt", b"nothing to translate\n")

with zipfile.ZipFile("me.jar", "w") as jar:
    add(jar, "quillory/microedition/Config.properties", "name\tNimi\u00e4\n".encode("utf-8"))

with zipfile.ZipFile("evil.jar", "w") as jar:
    add(jar, "ok.properties", b"a=alpha\n")
    add(jar, "../escape.txt", b"outside\n")

with zipfile.ZipFile("abs.jar", "w") as jar:
    add(jar, "/tmp/ql-absolute.txt", b"outside\n")

with zipfile.ZipFile("link.jar", "w") as jar:
    info = zipfile.ZipInfo("link.properties", FIXED)
    info.create_system = 3
    info.external_attr = 0o120777 << 16
    jar.writestr(info, b"/etc/passwd")
