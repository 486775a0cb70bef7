#!/usr/bin/env python3
"""Writes the project-shaped XML fixtures in several encodings and, for each, the canonical
form of its element tree as Python's own XML parser reads it (<name>.canon).

Canonical form: one line per element, indented two spaces per level: the name, the attributes
in document order as name="value", then |text| when the element holds character data: the
pieces of its direct text (CDATA included) that are not white space only, joined, with CR LF
made LF. Run it from anywhere; it writes beside itself."""
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))

PROJECT = """<?xml version="1.0" encoding="{enc}"?>
<!-- written by hand, shaped like a version 6 project -->
<document version="6" name="Sample &amp; Co" omitted="">
  <lang id="de_DE" codepage="1252"/>
  <lang id="ja_JP" codepage="932"/>
  <target class="TWin32Target" name="App.exe" file="C:\\Projects\\App\\App.exe" output="..\\Out\\%s\\App.exe">
    <node name="Form1" class="TFormNode">
      <row name="Caption" status="2">
        <native>Hello {word}</native>
        <lang id="de_DE" status="4">Hallo {word_de}</lang>
        <lang id="ja_JP" status="3">{word_ja}</lang>
      </row>
      <row name="Hint" status="0">
        <native><![CDATA[a <b> & c]]></native>
        <comment>Quote: &quot;x&quot; &lt;tag&gt; &#169; &#x20AC;</comment>
      </row>
      <row name="Mixed"><native>one<br/>two</native></row>
    </node>
  </target>
</document>
"""

WORDS = dict(word="world", word_de="Welt \u00e4\u00f6\u00fc\u00df \u20ac", word_ja="\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8")

DOCTYPE = """<?xml version="1.0"?>
<!DOCTYPE document [
  <!-- entities of the internal subset -->
  <!ENTITY company "Quillory &amp; Sons">
  <!ENTITY greeting 'Say "hi"'>
  <!ENTITY block "<item kind='entity'>from &company;</item>">
]>
<document>
  <name>&company;</name>
  <text>&greeting; to &company;</text>
  <list>&block;&block;</list>
</document>
"""


def canonical(elem, depth=0, out=None):
    if out is None:
        out = []
    pieces = [elem.text or ""] + [child.tail or "" for child in elem]
    text = "".join(p for p in pieces if p.strip(" \t\r\n") != "")
    line = "  " * depth + elem.tag
    for name, value in elem.attrib.items():
        line += ' %s="%s"' % (name, value)
    if text:
        line += " |%s|" % text.replace("\r\n", "\n")
    out.append(line)
    for child in elem:
        canonical(child, depth + 1, out)
    return out


def parse_bytes(data, codec):
    # expat knows few encodings: decode with Python's codec and hand it UTF-8.
    text = data.decode(codec)
    if text.startswith("\ufeff"):
        text = text[1:]
    if text.startswith("<?xml"):
        end = text.index("?>")
        text = '<?xml version="1.0" encoding="utf-8"' + text[end:]
    return ET.fromstring(text.encode("utf-8"))


def write(name, data, codec):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    root = parse_bytes(data, codec)
    with open(os.path.join(HERE, os.path.splitext(name)[0] + ".canon"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(canonical(root)) + "\n")


def crlf(s):
    return s.replace("\n", "\r\n")


def main():
    write("project_utf8.qpr", crlf(PROJECT.format(enc="utf-8", **WORDS)).encode("utf-8"), "utf-8")
    write("project_utf8_bom.qpr", b"\xef\xbb\xbf" + PROJECT.format(enc="utf-8", **WORDS).encode("utf-8"), "utf-8-sig")
    write("project_utf16le.qpr", b"\xff\xfe" + crlf(PROJECT.format(enc="UTF-16", **WORDS)).encode("utf-16-le"),
          "utf-16")
    write("project_utf16be.qpr", b"\xfe\xff" + crlf(PROJECT.format(enc="UTF-16", **WORDS)).encode("utf-16-be"),
          "utf-16")
    latin = dict(WORDS, word_ja="Gr\u00fc\u00dfe")
    write("project_1252.qpr", crlf(PROJECT.format(enc="windows-1252", **latin)).encode("cp1252"), "cp1252")
    sjis = dict(WORDS, word_de="Welt")
    write("project_sjis.qpr", crlf(PROJECT.format(enc="shift_jis", **sjis)).encode("shift_jis"), "shift_jis")
    write("doctype_entities.xml", DOCTYPE.encode("utf-8"), "utf-8")


if __name__ == "__main__":
    main()
