# Prints the units of an XLIFF file as translate-toolkit reads them: id|source|target, and the
# target language of each file. Line breaks and tabs are written as \n and \t.
import sys

from translate.storage import xliff


def shown(text):
    return str(text).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


store = xliff.xlifffile.parsefile(sys.argv[1])
print("target-language=" + str(store.gettargetlanguage()))
for unit in store.units:
    if unit.isheader():
        continue
    # translate-toolkit prefixes the ids with the file name and a control character.
    print("%s|%s|%s" % (unit.getid().split("\x04")[-1], shown(unit.source), shown(unit.target)))
