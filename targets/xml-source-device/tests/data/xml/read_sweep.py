# The XML files of the XML target's sweep, made and read by libxml2 (through lxml).
#
#   read_sweep.py make LIST   LIST holds lines "codec<TAB>source<TAB>destination": each UTF-8
#                             source is written to its destination in that Python codec ("+bom"
#                             after the codec puts U+FEFF in front); then the destinations are read.
#   read_sweep.py read FILE...
#
# Reading prints, per file, a line "F<TAB>path<TAB>encoding" ("REFUSED <error>" in place of the
# encoding when libxml2 refuses the file), then a line "K<TAB>rules" (key rules naming every element
# and attribute, every rule with child rules checked), then one line per value in document order:
# "V<TAB>path<TAB>text", the path as the program names items (name[occurrence] per element, "=name"
# for an attribute), the text of an attribute or of one text piece of an element. Pieces that are
# empty or white space only are left out, as the program makes no row of them. Backslashes, tabs
# and line breaks are written as \\, \t, \n and \r.
import sys
from xml.sax.saxutils import quoteattr

from lxml import etree

XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace"


def shown(text):
    return (str(text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def qualified(name, nsmap):
    # The name as written: the prefix of its namespace, then the local name.
    if not name.startswith("{"):
        return name
    uri, local = name[1:].split("}", 1)
    if uri == XML_NAMESPACE:
        return "xml:" + local
    for prefix, bound in nsmap.items():
        if bound == uri and prefix:
            return prefix + ":" + local
    return local


class Rule:
    def __init__(self, name):
        self.name, self.attributes, self.children = name, [], {}

    def child(self, name):
        return self.children.setdefault(name, Rule(name))

    def xml(self):
        inner = "".join("<attribute name=%s/>" % quoteattr(a) for a in self.attributes)
        inner += "".join(c.xml() for c in self.children.values())
        checked = ' checked="1"' if self.children else ""
        return "<key name=%s%s>%s</key>" % (quoteattr(self.name), checked, inner)


def significant(text):
    return text is not None and text.strip(" \t\r\n") != ""


def walk(element, path, rule, out):
    for name, value in element.attrib.items():
        attribute = qualified(name, element.nsmap)
        if attribute.startswith("xml:"):  # xml:space and xml:lang steer the reading, no text
            continue
        if attribute not in rule.attributes:
            rule.attributes.append(attribute)
        out.append((path + ".=" + attribute, value))
    if significant(element.text):
        out.append((path, element.text))
    seen = {}
    for child in element:
        if isinstance(child.tag, str):
            name = qualified(child.tag, child.nsmap)
            occurrence = seen.get(name, 0)
            seen[name] = occurrence + 1
            walk(child, "%s.%s[%d]" % (path, name, occurrence), rule.child(name), out)
        if significant(child.tail):
            out.append((path, child.tail))


def read(path):
    parser = etree.XMLParser(resolve_entities=True, load_dtd=False, no_network=True, huge_tree=True)
    try:
        tree = etree.parse(path, parser)
    except Exception as error:  # a file the peer refuses is one line saying so
        print("F\t%s\tREFUSED %s" % (path, shown(error)))
        return
    root = tree.getroot()
    name = qualified(root.tag, root.nsmap)
    rule = Rule(name)
    values = []
    walk(root, name + "[0]", rule, values)
    print("F\t%s\t%s" % (path, shown(tree.docinfo.encoding)))
    print("K\t%s" % rule.xml())
    for where, text in values:
        print("V\t%s\t%s" % (where, shown(text)))


def make(listing):
    made = []
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            codec, source, destination = line.rstrip("\n").split("\t")
            with open(source, encoding="utf-8", newline="") as text_file:
                text = text_file.read()
            if codec.endswith("+bom"):
                codec, text = codec[:-4], "\ufeff" + text
            with open(destination, "wb") as out:
                out.write(text.encode(codec))
            made.append(destination)
    return made


sys.stdout.reconfigure(encoding="utf-8", newline="\n")
if sys.argv[1] == "make":
    for made in make(sys.argv[2]):
        read(made)
else:
    for name in sys.argv[2:]:
        read(name)
