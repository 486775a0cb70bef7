# Prints every file named on the command line as translate-toolkit reads it: a line
# "F<TAB>path<TAB>target language", then one line per unit: "U", id, source, target and notes,
# separated by tabs. Backslashes, tabs and line breaks are written as \\, \t, \n and \r.
import sys

from translate.storage import xliff


def shown(text):
    return (str(text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


for path in sys.argv[1:]:
    try:
        store = xliff.xlifffile.parsefile(path)
    except Exception as error:  # a file the peer refuses is one line saying so
        print("F\t%s\tREFUSED %s" % (path, shown(type(error).__name__)))
        continue
    print("F\t%s\t%s" % (path, shown(store.gettargetlanguage())))
    for unit in store.units:
        if unit.isheader():
            continue
        # translate-toolkit prefixes an id with the file name and a control character.
        print("U\t%s\t%s\t%s\t%s" % (shown(unit.getid().split("\x04")[-1]), shown(unit.source),
                                     shown(unit.target), shown(unit.getnotes())))
