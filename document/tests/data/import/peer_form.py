"""How the import sweeps' peers print a text: every character outside printable ASCII, and the
backslash, as a \\u escape of its UTF-16 units."""


def form(text):
    out = []
    for unit in text:
        code = ord(unit)
        if code > 0xFFFF:
            code -= 0x10000
            out.append("\\u%04x\\u%04x" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
        elif code < 32 or code > 126 or unit == "\\":
            out.append("\\u%04x" % code)
        else:
            out.append(unit)
    return "".join(out)
