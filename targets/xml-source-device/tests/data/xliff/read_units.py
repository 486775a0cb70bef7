# Prints the units of an XLIFF file as translate-toolkit reads them: id|source|target, and the
# target language of each file. Line breaks and tabs are written as \n and \t. A target holding
# inline elements gets "|" and its tree: texts quoted, elements as kind#id(content).
import sys

from translate.storage import xliff


def shown(text):
    return str(text).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def inline(elem):
    return type(elem).__module__.endswith("placeables.xliff")


def has_inline(elem):
    return inline(elem) or any(has_inline(e) for e in elem.sub if not isinstance(e, str))


def tree(elem):
    parts = []
    for sub in elem.sub:
        if isinstance(sub, str) or not has_inline(sub):
            if str(sub):
                parts.append('"%s"' % shown(sub))
        elif inline(sub):
            name = sub.xml_node.tag.split("}")[-1] if getattr(sub, "xml_node", None) is not None else type(sub).__name__.lower()
            parts.append("%s#%s(%s)" % (name, sub.id, tree(sub)))
        else:
            parts.append(tree(sub))
    return " ".join(parts)


store = xliff.xlifffile.parsefile(sys.argv[1])
print("target-language=" + str(store.gettargetlanguage()))
for unit in store.units:
    if unit.isheader():
        continue
    # translate-toolkit prefixes the ids with the file name and a control character.
    line = "%s|%s|%s" % (unit.getid().split("\x04")[-1], shown(unit.source), shown(unit.target))
    if unit.target and has_inline(unit.rich_target[0]):
        line += "|" + tree(unit.rich_target[0])
    print(line)
