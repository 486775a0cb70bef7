#!/usr/bin/env python3
"""The peer of the TMX import sweep: reads TMX files with translate-toolkit, judged by xmllint.

tmx_peer.py FILE [FILE ...]

For each file "== " and its name, then "malformed" when xmllint finds it not well-formed or translate-toolkit
refuses it (a root other than "tmx"), else
one line per variant the import takes, in the file's order: the native text, a TAB, the language
code, a TAB and the variant's text. The texts are translate-toolkit's (its tmx storage on lxml,
that is libxml2); which variants are taken and their codes follow the import's own rules, so
that what differs is how the file was read: the variant in the native language "en" (else the
unit's first) gives the native text, every other variant with another code is taken; a code is
the first two characters in lower case, then "_" and what follows the third; the older "lang"
stands in for an empty or missing "xml:lang". Every character outside printable ASCII, and the
backslash, is written as a \\u escape of its UTF-16 units.
"""
import subprocess
import sys

from translate.misc.xml_helpers import getXMLlang, getXMLspace
from translate.storage import tmx

from peer_form import form

NATIVE = "en"


def code(lang):
    result = lang[:2].lower()
    return result + "_" + lang[3:] if len(lang) > 3 else result


def variants(unit):
    space = getXMLspace(unit.xmlelement, unit._default_xml_space)
    for node in unit.getlanguageNodes():
        lang = getXMLlang(node) or node.get("lang") or ""
        yield code(lang), unit.getNodeText(node, space) or ""


def main(names):
    for name in names:
        print("== " + name.rsplit("/", 1)[-1])
        lint = subprocess.run(["xmllint", "--noout", "--nonet", name], capture_output=True)
        if lint.returncode != 0:
            print("malformed")
            continue
        try:
            with open(name, "rb") as f:
                store = tmx.tmxfile(f)
        except AssertionError:
            print("malformed")
            continue
        for unit in store.units:
            found = list(variants(unit))
            if not found:
                continue
            native = next((v for v in found if v[0] == NATIVE), found[0])
            for at, (lang, text) in enumerate(found):
                if (native is found[0] and at == 0) or lang == NATIVE:
                    continue
                print(form(native[1]) + "\t" + lang + "\t" + form(text))


main(sys.argv[1:])
