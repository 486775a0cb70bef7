#include "views/ui/grid_selection.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <exception>

#include "core/code_pages.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "views/ui/grid.h"
#include "views/ui/grid_undo.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// Far past any grid, and small enough that an index moved by another stays an int.
constexpr int64_t MaxIndex = int64_t(1) << 28;
int ClampIndex(int64_t Value) { return static_cast<int>(std::clamp<int64_t>(Value, -MaxIndex, MaxIndex)); }

// One cell of a read document, checked and ready to be written.
struct TPastedCell {
  int Col = 0;
  bool IsField = false;
  bool Null = false;
  WideString Text;
  std::unique_ptr<TField> Field;
};

struct TPastedRow {
  int Row = 0;
  std::vector<TPastedCell> Cells;
};

// A selection document read whole before anything of the grid changes.
struct TParsedSelection {
  TGridArea Bounds, Drag;
  std::vector<TGridArea> Added;
  std::vector<TPastedRow> Rows;  // offsets from the top-left corner
};

// Our reader forgives what a stricter one refuses (a missing end tag, text after the root); data
// that went through another program's hands must be whole before one cell changes.
void CheckWellFormed(const AnsiString& Text) {
  QXmlStreamReader Reader(QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
  while (!Reader.atEnd()) Reader.readNext();
  if (Reader.hasError())
    throw EGridClipboard(Format(res::SGridClipboardNotXml, {WideString(Reader.errorString().toStdU16String())}));
}

TParsedSelection ParseSelection(const AnsiString& Text) {
  CheckWellFormed(Text);
  TQlXmlFile File;
  File.NoExternalDtd = true;
  const TQlXmlTag* Root = nullptr;
  try {
    TMemoryStream Stream(Text);
    File.LoadFromStream(Stream);
    Root = File.Root();
  } catch (const Exception& E) {
    throw EGridClipboard(Format(res::SGridClipboardNotXml, {E.Message()}));
  }
  if (!Root) throw EGridClipboard(Format(res::SGridClipboardNotXml, {WideString(u"no root element")}));
  if (Root->Name() != u"selection") throw EGridClipboard(Format(res::SGridClipboardForeign, {Root->Name()}));
  TParsedSelection Parsed;
  auto Number = [&](WideStringView Name) {
    const TQlXmlTag* Child = const_cast<TQlXmlTag*>(Root)->FindChild(Name);
    if (!Child) return 0;
    const std::string Digits = WideToUtf8(Child->Text());
    try {
      return ClampIndex(std::stoll(Digits));
    } catch (const std::exception&) {
      return 0;
    }
  };
  Parsed.Bounds = {Number(u"left"), Number(u"top"), Number(u"right"), Number(u"bottom")};
  for (const TQlXmlTag* Child : Root->Children()) {
    if (Child->Name() == u"drag") Parsed.Drag.ReadFromTag(*Child);
    else if (Child->Name() == u"item") Parsed.Added.emplace_back().ReadFromTag(*Child);
    else if (Child->Name() == u"row") {
      TPastedRow& Row = Parsed.Rows.emplace_back();
      Row.Row = ClampIndex(Child->Attributes().ReadInteger(u"index", 0));
      for (const TQlXmlTag* Cell : Child->Children()) {
        const bool IsField = Cell->Name() == u"field";
        if (!IsField && Cell->Name() != u"text") continue;
        TPastedCell Pasted;
        Pasted.Col = ClampIndex(Cell->Attributes().ReadInteger(u"index", 0));
        Pasted.IsField = IsField;
        if (IsField) {
          const WideString ClassName = Cell->Attributes().ReadString(u"class");
          if (ClassName.empty()) continue;
          try {
            // Only field classes are made: a class named by another program may be anything.
            const TQlClass* Class = ClassRegistry().Find(WideToUtf8(ClassName));
            if (!Class || !Class->InheritsFrom(TField::StaticClass())) throw EGridClipboard(u"");
            Pasted.Field = QlCast<TField>(Class->Create());
            if (!Pasted.Field) throw EGridClipboard(u"");
            Pasted.Field->ReadFromTag(*Cell);
          } catch (const Exception&) {
            throw EGridClipboard(Format(res::SGridClipboardBadField, {ClassName}));
          }
          Pasted.Null = Cell->Attributes().ReadBoolean(u"null", false);
        } else {
          Pasted.Text = Cell->Text();
        }
        Row.Cells.push_back(std::move(Pasted));
      }
    }
  }
  return Parsed;
}

// False for a read-only cell, which is left as it is.
bool WriteCell(TGrid& Grid, TGridCol& Col, TGridRow& Row, TPastedCell& Cell) {
  if (Grid.IsCellReadOnly(Col, Row)) return false;
  if (!Cell.IsField) {
    Grid.SetCellText(Col, Row, Cell.Text);
    return true;
  }
  TField* Target = Grid.GetCellField(Col, Row);
  if (Target && &Target->ClassType() == &Cell.Field->ClassType()) {
    if (Cell.Null) Target->SetToNull();
    else Target->Assign(*Cell.Field);
    Target->Edited();
  } else {
    Grid.SetCellText(Col, Row, Cell.Null ? WideString() : Cell.Field->GetDisplayText());
  }
  return true;
}

// Writes the rows from the grid's current cell on. A value that its cell cannot take (a text in
// a number cell) leaves that cell as it was and the others are written; the first such error is
// returned for the caller to raise once its undo event is recorded.
std::exception_ptr WriteRows(TGrid& Grid, TParsedSelection& Parsed, TGridPasteReport* Report = nullptr) {
  TGrid::THoldRows Hold(Grid);
  std::exception_ptr FirstError;
  const int Top = Grid.GetCurrentRowIndex(), Left = Grid.GetCurrentColIndex();
  // Only cells inside the data's bounds and one of its areas are written: those are the cells the
  // undo event saves (an area of foreign data may reach past the bounds). Cell indexes count from
  // the data's bounds; its areas are where the cells were.
  auto Inside = [&Parsed](int Col, int Row) {
    auto In = [Col = Col + Parsed.Bounds.Left, Row = Row + Parsed.Bounds.Top](const TGridArea& A) {
      return A.Contains(Col, Row);
    };
    return In(Parsed.Bounds) && (In(Parsed.Drag) || std::any_of(Parsed.Added.begin(), Parsed.Added.end(), In));
  };
  for (size_t P = 0; P < Parsed.Rows.size(); ++P) {
    TPastedRow& Pasted = Parsed.Rows[P];
    const int R = Pasted.Row + Top;
    if (R < 0) continue;
    if (R >= Grid.GetRowCount()) {
      if (Report) Report->PastLastRow += static_cast<int>(Parsed.Rows.size() - P);
      break;
    }
    TGridRow& Row = *Grid.GetRow(R);
    for (size_t I = 0; I < Pasted.Cells.size(); ++I) {
      TPastedCell& Cell = Pasted.Cells[I];
      const int C = Cell.Col + Left;
      if (C < 0 || !Inside(Cell.Col, Pasted.Row)) continue;
      if (C >= Grid.GetColCount()) {
        if (Report) Report->PastLastColumn += static_cast<int>(Pasted.Cells.size() - I);
        break;
      }
      try {
        const bool Written = WriteCell(Grid, *Grid.GetCol(C), Row, Cell);
        if (Report && Written) Report->Wrote(R);
        else if (Report) ++Report->ReadOnly;
      } catch (const Exception&) {
        if (!FirstError) FirstError = std::current_exception();
      }
    }
    Row.GetRow()->Changed();
    Grid.CellsChanged(Row);
  }
  Grid.update();
  return FirstError;
}

// Writes (or clears) the cells where Finder puts them; the first value a cell cannot take is
// returned as WriteRows returns it.
std::exception_ptr ReplayRows(TGrid& Grid, TParsedSelection& Parsed, IGridCellFinder& Finder, bool Clear) {
  TGrid::THoldRows Hold(Grid);
  std::exception_ptr FirstError;
  for (TPastedRow& Pasted : Parsed.Rows) {
    TGridRow* Row = Finder.FindRow(Pasted.Row);
    if (!Row) continue;
    for (TPastedCell& Cell : Pasted.Cells) {
      TGridCol* Col = Finder.FindCol(Cell.Col);
      if (!Col) continue;
      try {
        // Clearing after writing the saved value back ends where clearing alone ends.
        if (Clear) Grid.ClearCell(*Col, *Row);
        else WriteCell(Grid, *Col, *Row, Cell);
      } catch (const Exception&) {
        if (!FirstError) FirstError = std::current_exception();
      }
    }
    Row->GetRow()->Changed();
    Grid.CellsChanged(*Row);
  }
  Grid.update();
  return FirstError;
}

}  // namespace

void TGridArea::WriteToXml(TQlXmlFile& File, WideStringView Name) const {
  TQlXmlAttributes Attributes;
  Attributes.WriteInteger(u"left", Left, true, 0);
  Attributes.WriteInteger(u"top", Top, true, 0);
  Attributes.WriteInteger(u"right", Right, true, 0);
  Attributes.WriteInteger(u"bottom", Bottom, true, 0);
  File.WriteEmptyElement(Name, &Attributes);
}

void TGridArea::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Left = ClampIndex(A.ReadInteger(u"left", 0));
  Top = ClampIndex(A.ReadInteger(u"top", 0));
  Right = ClampIndex(A.ReadInteger(u"right", 0));
  Bottom = ClampIndex(A.ReadInteger(u"bottom", 0));
}

uint32_t GridClipboardFormat() {
  static const uint32_t Format = RegisterClipboardFormatName(GridClipboardFormatName);
  return Format;
}

void TGridSelection::Update() {
  const TGridArea Before = FBounds;
  FDrag = {std::min(FAnchorCol, FEndCol), std::min(FAnchorRow, FEndRow), std::max(FAnchorCol, FEndCol),
           std::max(FAnchorRow, FEndRow)};
  FBounds = FDrag;
  for (const TGridArea& A : FAdded) {
    FBounds.Left = std::min(FBounds.Left, A.Left);
    FBounds.Top = std::min(FBounds.Top, A.Top);
    FBounds.Right = std::max(FBounds.Right, A.Right);
    FBounds.Bottom = std::max(FBounds.Bottom, A.Bottom);
  }
  // The rows selected before and now; those between keep what they show.
  FGrid.UpdateRowSpan(Before.Top, Before.Bottom);
  FGrid.UpdateRowSpan(FBounds.Top, FBounds.Bottom);
}

void TGridSelection::SetArea(int AnchorCol, int AnchorRow, int EndCol, int EndRow) {
  FAnchorCol = AnchorCol;
  FAnchorRow = AnchorRow;
  FEndCol = EndCol;
  FEndRow = EndRow;
  Update();
}

void TGridSelection::Reset() {
  FAdded.clear();
  StartAtCurrent();
}

void TGridSelection::StartAtCurrent() {
  FAnchorCol = FEndCol = FGrid.GetCurrentColIndex();
  FAnchorRow = FEndRow = std::max(0, FGrid.GetCurrentRowIndex());
  Update();
}

void TGridSelection::ExtendToCurrent() {
  FEndCol = FGrid.GetCurrentColIndex();
  FEndRow = std::max(0, FGrid.GetCurrentRowIndex());
  Update();
}

void TGridSelection::AddArea() {
  FAdded.push_back(FDrag);
  Update();
}

bool TGridSelection::ContainsCell(int Col, int Row) const {
  if (FDrag.Contains(Col, Row)) return true;
  return std::any_of(FAdded.begin(), FAdded.end(), [&](const TGridArea& A) { return A.Contains(Col, Row); });
}

bool TGridSelection::ContainsRow(int Row) const {
  if (FDrag.ContainsRow(Row)) return true;
  return std::any_of(FAdded.begin(), FAdded.end(), [&](const TGridArea& A) { return A.ContainsRow(Row); });
}

void TGridSelection::MoveTo(int Col, int Row) {
  const int DCol = Col - FBounds.Left, DRow = Row - FBounds.Top;
  FBounds.Offset(DCol, DRow);
  FDrag.Offset(DCol, DRow);
  for (TGridArea& A : FAdded) A.Offset(DCol, DRow);
  FGrid.update();
}

AnsiString TGridSelection::SaveToText() const {
  TMemoryStream Stream;
  TQlXmlFile File;
  File.BeginWriteStream(Stream);
  File.WriteStartTag(u"selection");
  File.WriteInt64Element(u"left", FBounds.Left);
  File.WriteInt64Element(u"top", FBounds.Top);
  File.WriteInt64Element(u"right", FBounds.Right);
  File.WriteInt64Element(u"bottom", FBounds.Bottom);
  FDrag.WriteToXml(File, u"drag");
  for (const TGridArea& A : FAdded) A.WriteToXml(File, u"item");
  const int LastRow = std::min(FBounds.Bottom, FGrid.GetRowCount() - 1);
  const int LastCol = std::min(FBounds.Right, FGrid.GetColCount() - 1);
  for (int R = std::max(0, FBounds.Top); R <= LastRow; ++R) {
    if (!ContainsRow(R)) continue;
    TQlXmlAttributes RowAttributes;
    RowAttributes.InsertInteger(u"index", R - FBounds.Top);
    File.WriteStartTag(u"row", &RowAttributes);
    TGridRow& Row = *FGrid.GetRow(R);
    for (int C = std::max(0, FBounds.Left); C <= LastCol; ++C) {
      if (!ContainsCell(C, R)) continue;
      TGridCol& Col = *FGrid.GetCol(C);
      TQlXmlAttributes Attributes;
      Attributes.InsertInteger(u"index", C - FBounds.Left);
      if (const TField* Field = FGrid.GetCellField(Col, Row)) {
        Attributes.InsertString(u"class", Utf8ToWide(Field->ClassName()));
        // A null value is not an empty text: undo must bring back the null.
        if (Field->IsNull()) Attributes.InsertBoolean(u"null", true);
        Field->WriteToXml(File, u"field", &Attributes);
      } else {
        File.WriteStringElementWithAttributes(u"text", FGrid.GetCellText(Col, Row), &Attributes, true, {}, false);
      }
    }
    File.WriteEndTag();
  }
  File.WriteEndTag();
  File.EndWrite();
  return Stream.DataString();
}

void TGridSelection::LoadFromText(const AnsiString& Text) {
  TParsedSelection Parsed = ParseSelection(Text);
  FBounds = Parsed.Bounds;
  FDrag = Parsed.Drag;
  FAdded = Parsed.Added;
  if (std::exception_ptr Error = WriteRows(FGrid, Parsed)) std::rethrow_exception(Error);
}

void TGridSelection::ReplayText(const AnsiString& Text, IGridCellFinder& Finder, bool Clear, bool SetAreas) {
  TParsedSelection Parsed = ParseSelection(Text);
  if (SetAreas) {
    FAnchorCol = Parsed.Drag.Left;
    FAnchorRow = Parsed.Drag.Top;
    FEndCol = Parsed.Drag.Right;
    FEndRow = Parsed.Drag.Bottom;
    FAdded = Parsed.Added;
    Update();
  }
  if (std::exception_ptr Error = ReplayRows(FGrid, Parsed, Finder, Clear)) std::rethrow_exception(Error);
}

void TGridSelection::CopyToClipboard() const {
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Open();
  const AnsiString Xml = SaveToText();
  Clipboard.SetData(GridClipboardFormat(), Xml.data(), static_cast<int>(Xml.size()));
  Clipboard.Close();
}

bool TGridSelection::PasteFromClipboard() {
  TWideClipboard& Clipboard = WideClipboard();
  if (!Clipboard.HasFormat(GridClipboardFormat())) return false;
  Clipboard.Open();
  const QByteArray Bytes = Clipboard.GetBytes(GridClipboardFormat());
  Clipboard.Close();
  TParsedSelection Parsed = ParseSelection(AnsiString(Bytes.constData(), static_cast<size_t>(Bytes.size())));
  const int Left = FGrid.GetCurrentColIndex(), Top = std::max(0, FGrid.GetCurrentRowIndex());
  FBounds = Parsed.Bounds;
  FDrag = Parsed.Drag;
  FAdded = Parsed.Added;
  MoveTo(Left, Top);
  TGrid::THoldRows Hold(FGrid);
  TGridPlaces Places(FGrid, FBounds);
  AnsiString Before = SaveToText();
  TGridPasteReport Report;
  FGrid.TakeCuts();
  const std::exception_ptr Error = WriteRows(FGrid, Parsed, &Report);
  AnsiString After = SaveToText();
  if (TDocument* Document = FGrid.GetDocument())
    Document->GetUndoStack().Push(
        std::make_unique<TGridPasteEvent>(Document->GetSelectedNode(), std::move(Places), std::move(After), std::move(Before)));
  // One cell pasted in its place needs no word; any more, or anything left out, is said.
  if (Report.Cells + Report.ReadOnly + Report.PastLastColumn + Report.PastLastRow > 1) FGrid.SayPaste(Report);
  else FGrid.SayCut();
  if (Error) std::rethrow_exception(Error);
  return true;
}

}  // namespace ql
