/*
 * Translates the class names of older project files into the names in use now. A constant table of
 * pairs is copied into a sorted list while a TDocumentClassList is constructed, and look-ups run a
 * binary search over that list. The search is right only while the list's order and the search
 * rest on the same comparison, so TClassItem::Compare and TClassList::Find both go by the old name
 * alone.
 */
#include "document/class_aliases.h"

namespace ql {

namespace {

// Plain pointers to string literals, so the table itself needs no string objects; those are made
// when the TDocumentClassList constructor passes each row to Add.
struct TAliasRow {
  const char* OldName;
  const char* NewName;
};

// The rows are grouped by subject and may stand in any order, because the list sorts them as they
// are added. Several old names may share one new name, but an old name should appear once: with
// duplicates, Find would return whichever one the halving meets first. No new name here is also an
// old name, so a single look-up gives the final class.
const TAliasRow Aliases[] = {
    // Links
    {"TBinaryData", "TBinaryLink"},
    {"TColorData", "TColorLink"},
    {"TFontData", "TFontLink"},
    {"TImeData", "TImeLink"},
    {"TIntegerData", "TIntegerLink"},
    {"TPictureData", "TPictureLink"},
    {"TReadingOrderData", "TReadingOrderLink"},
    {"TShortCutData", "TShortCutLink"},
    {"TStringData", "TStringLink"},
    // Windows binary resources
    {"TWinAcceleratorNode", "TWinBinaryAcceleratorNode"},
    {"TWinAcceleratorFolder", "TWinBinaryAcceleratorFolder"},
    {"TWinBitmapNode", "TWinBinaryBitmapNode"},
    {"TWinBitmapFolder", "TWinBinaryBitmapFolder"},
    {"TWinCppFormNode", "TWinBinaryDialogNode"},
    {"TWinCppFormFolder", "TWinBinaryDialogFolder"},
    {"TWinCppMenuNode", "TWinBinaryMenuNode"},
    {"TWinCppMenuFolder", "TWinBinaryMenuFolder"},
    {"TWinCursorNode", "TWinBinaryCursorNode"},
    {"TWinCursorFolder", "TWinBinaryCursorFolder"},
    {"TWinCustomNode", "TWinBinaryCustomNode"},
    {"TWinCustomFolder", "TWinBinaryCustomFolder"},
    {"TWinIconNode", "TWinBinaryIconNode"},
    {"TWinIconFolder", "TWinBinaryIconFolder"},
    {"TWinStringNode", "TWinBinaryStringNode"},
    {"TWinStringFolder", "TWinBinaryStringFolder"},
    {"TWinVersionNode", "TWinBinaryVersionNode"},
    {"TWinVersionFolder", "TWinBinaryVersionFolder"},
    // VCL forms
    {"TWinVclFormNode", "TVclFormNode"},
    {"TWinVclFormFolder", "TVclFormFolder"},
    {"TWinVclMenuNode", "TVclMenuNode"},
    {"TWinBinaryVclNode", "TVclFormNode"},
    {"TWinBinaryVclFolder", "TVclFormFolder"},
    // Form components mapped to a component class of their own kind
    {"TRadPage", "TRadNotebookPage"},
    {"TRadBorderImage", "TRadImage"},
    {"TRadDBImage", "TRadImage"},
    {"TRadAreaPicture", "TRadFramePicture"},
    {"TRadDBGrid", "TRadDataGrid"},
    {"TRadDBNavigator", "TRadDataNavigator"},
    {"TRadWwDBGrid", "TRadGrid"},
    {"TRadWwRecordViewPanel", "TRadPanel"},
    {"TRadFcTreeView", "TRadTreeView"},
    {"TRadFcColorCombo", "TRadColorComboBox"},
    {"TRadFcColorList", "TRadColorListBox"},
    // Form components mapped to the plain visible component TRadVisibleComponent
    {"TRadDefaultComponent", "TRadVisibleComponent"},
    {"TRadApplicationEvents", "TRadVisibleComponent"},
    {"TRadActionManager", "TRadVisibleComponent"},
    {"TRadCustomizeDlg", "TRadVisibleComponent"},
    {"TRadDdeClientConv", "TRadVisibleComponent"},
    {"TRadDdeClientItem", "TRadVisibleComponent"},
    {"TRadDdeServerConv", "TRadVisibleComponent"},
    {"TRadDdeServerItem", "TRadVisibleComponent"},
    {"TRadDataSource", "TRadVisibleComponent"},
    {"TRadClientDataSet", "TRadVisibleComponent"},
    {"TRadDataSetProvider", "TRadVisibleComponent"},
    {"TRadXmlTransform", "TRadVisibleComponent"},
    {"TRadXmlTransformProvider", "TRadVisibleComponent"},
    {"TRadXmlTransformClient", "TRadVisibleComponent"},
    {"TRadSQLClientDataSet", "TRadVisibleComponent"},
    {"TRadSQLConnection", "TRadVisibleComponent"},
    {"TRadSQLDataSet", "TRadVisibleComponent"},
    {"TRadSQLMonitor", "TRadVisibleComponent"},
    {"TRadSQLQuery", "TRadVisibleComponent"},
    {"TRadSQLStoredProc", "TRadVisibleComponent"},
    {"TRadSQLTable", "TRadVisibleComponent"},
    {"TRadTable", "TRadVisibleComponent"},
    {"TRadQuery", "TRadVisibleComponent"},
    {"TRadStoredProc", "TRadVisibleComponent"},
    {"TRadDatabase", "TRadVisibleComponent"},
    {"TRadSession", "TRadVisibleComponent"},
    {"TRadBatchMove", "TRadVisibleComponent"},
    {"TRadUpdateSQL", "TRadVisibleComponent"},
    {"TRadNestedTable", "TRadVisibleComponent"},
    {"TRadBDEClientDataSet", "TRadVisibleComponent"},
    {"TRadADOConnection", "TRadVisibleComponent"},
    {"TRadADOCommand", "TRadVisibleComponent"},
    {"TRadADODataSet", "TRadVisibleComponent"},
    {"TRadADOTable", "TRadVisibleComponent"},
    {"TRadADOQuery", "TRadVisibleComponent"},
    {"TRadADOStoredProc", "TRadVisibleComponent"},
    {"TRadRDSConnection", "TRadVisibleComponent"},
    {"TRadOpenDialog", "TRadVisibleComponent"},
    {"TRadSaveDialog", "TRadVisibleComponent"},
    {"TRadOpenPictureDialog", "TRadVisibleComponent"},
    {"TRadSavePictureDialog", "TRadVisibleComponent"},
    {"TRadFontDialog", "TRadVisibleComponent"},
    {"TRadColorDialog", "TRadVisibleComponent"},
    {"TRadPrintDialog", "TRadVisibleComponent"},
    {"TRadPrinterSetupDialog", "TRadVisibleComponent"},
    {"TRadPageSetupDialog", "TRadVisibleComponent"},
    {"TRadFindDialog", "TRadVisibleComponent"},
    {"TRadReplaceDialog", "TRadVisibleComponent"},
    {"TRadQRCompositeReport", "TRadVisibleComponent"},
    {"TRadQRTextFilter", "TRadVisibleComponent"},
    {"TRadQRCSVFilter", "TRadVisibleComponent"},
    {"TRadQRHTMLFilter", "TRadVisibleComponent"},
    {"TRadWwLookupDialog", "TRadVisibleComponent"},
    {"TRadWwDBLookupComboDlg", "TRadVisibleComponent"},
};

}  // namespace

// The cast is unchecked, so Obj must be a TClassItem. NewName takes no part: two aliases of the
// same old name compare as equal whatever they map to.
int TClassItem::Compare(const TQlObject& Obj) const {
  const auto& Other = static_cast<const TClassItem&>(Obj);
  const int C = OldName.compare(Other.OldName);
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

// Set before the first item goes in. A derived constructor's body runs after this one, so the rows
// it adds already meet a sorted list.
TClassList::TClassList() { FItems.Sorted = true; }

void TClassList::Add(const AnsiString& OldName, const AnsiString& NewName) {
  // Both names are filled in before the item is handed over, since its place in the list depends
  // on OldName. Changing OldName later, through the pointer Find returns, would break the order
  // the search needs.
  auto Item = QlCreate<TClassItem>();
  Item->OldName = OldName;
  Item->NewName = NewName;
  FItems.Add(std::move(Item));
}

TClassItem* TClassList::Find(std::string_view Name) const {
  // The bounds are inclusive. In an empty list High starts at -1, so the loop is skipped and the
  // result is nullptr.
  int Low = 0, High = Count() - 1;
  while (Low <= High) {
    const int Middle = (Low + High) / 2;
    TClassItem* Item = GetItem(Middle);
    const int C = Name.compare(Item->OldName);
    // Either bound moves past Middle, so the range shrinks on each turn and the loop ends. With
    // five items, Middle is first 2; a smaller name leaves 0 to 1, a greater one 3 to 4.
    if (C < 0) High = Middle - 1;
    else if (C > 0) Low = Middle + 1;
    else return Item;
  }
  return nullptr;
}

// "TRadPage" gives "TRadNotebookPage", while a name without an alias comes back as it was passed.
// The result is not looked up again, so a chain of aliases would not be followed.
AnsiString TClassList::Map(std::string_view Name) const {
  const TClassItem* Item = Find(Name);
  return Item ? Item->NewName : AnsiString(Name);
}

TDocumentClassList::TDocumentClassList() {
  for (const TAliasRow& Row : Aliases) Add(Row.OldName, Row.NewName);
}

}  // namespace ql
