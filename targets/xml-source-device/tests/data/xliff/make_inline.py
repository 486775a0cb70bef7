# Makes inline.xlf with translate-toolkit (Debian translate-toolkit): units whose sources hold
# XLIFF inline elements (g, x, bpt, ept, ph, nested g) beside a plain one.
import os

from translate.storage import xliff
from translate.storage.placeables import StringElem
from translate.storage.placeables import xliff as px

store = xliff.xlifffile(sourcelanguage="en")
units = [
    ("1", [StringElem(["Click ", px.G(id="1", sub=["here"]), " & ", px.X(id="2"), " now"])]),
    ("2", [StringElem([px.Bpt(id="3", sub=["<b>"]), "Bold", px.Ept(id="3", sub=["</b>"]), " text ",
                       px.Ph(id="4", sub=["%s"])])]),
    ("3", [StringElem([px.G(id="5", sub=["Save ", px.G(id="6", sub=["all"])]), " files"])]),
    ("4", [StringElem(["Plain & simple"])]),
]
for number, rich in units:
    unit = store.addsourceunit("")
    unit.setid(number)
    unit.rich_source = rich
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "inline.xlf"), "wb") as out:
    out.write(bytes(store))
