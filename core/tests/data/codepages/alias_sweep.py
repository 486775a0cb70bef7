#!/usr/bin/env python3
"""Whether Python or glibc's iconv takes each other name of a page as that page.

Arguments: ALIAS|NAME|PEER, one each: the alias, the table's name of its page, and the page's
peer converter ("py:CODEC" or "iconv:NAME"). Prints "ALIAS ok" or "ALIAS differs: ...". An alias
is the page where its peer's reading of a probe of bytes and pairs equals the page's peer's or
the peer's reading of the table's name.
"""
import codecs
import subprocess
import sys

PROBE = bytes(range(0x20, 0x7F)) + b"\n" + b"\n".join(
    bytes([b]) for b in range(0x80, 0x100)) + b"\n" + b"\n".join(
    bytes([lead, trail]) for lead in range(0x81, 0xFF, 3) for trail in range(0x40, 0xFF, 7))


def python_codec(name):
    try:
        return codecs.lookup(name).name
    except LookupError:
        return None


def iconv_reading(name):
    run = subprocess.run(["iconv", "-c", "-f", name, "-t", "UTF-8"], input=PROBE, capture_output=True)
    # A name iconv does not know ends the run before any output.
    return run.stdout if run.stdout else None


def main():
    for spec in sys.argv[1:]:
        alias, name, peer = spec.split("|")
        kind, peer_name = peer.split(":", 1)
        references = [peer_name, name] if kind == "py" else [name]
        own = python_codec(alias)
        if own is not None:
            known = [python_codec(r) for r in references if python_codec(r)]
            if own in known:
                print(alias, "ok")
                continue
        reading = iconv_reading(alias)
        if reading is not None:
            others = [iconv_reading(r) for r in ([peer_name] if kind == "iconv" else []) + references]
            if any(o is not None and o == reading for o in others):
                print(alias, "ok")
                continue
        print(alias, "differs:", "python", own, "iconv", "none" if reading is None else "other reading")


main()
