# Prints the units of an XLIFF file as translate-toolkit reads them: id|source|target, and the
# target language of each file.
import sys

from translate.storage import xliff

store = xliff.xlifffile.parsefile(sys.argv[1])
print("target-language=" + str(store.gettargetlanguage()))
for unit in store.units:
    if unit.isheader():
        continue
    # translate-toolkit prefixes the ids with the file name and a control character.
    print("%s|%s|%s" % (unit.getid().split("\x04")[-1], unit.source, unit.target))
