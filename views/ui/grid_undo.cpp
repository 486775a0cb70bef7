#include "views/ui/grid_undo.h"

#include "core/format.h"
#include "document/document.h"
#include "views/ui/grid.h"
#include "views/ui/grid_selection.h"
#include "views/views_strings.h"

namespace ql {

TGridDocumentUpdate::TGridDocumentUpdate(TDocument* Document) : FDocument(Document) {
  if (FDocument) FDocument->BeginUpdate(true);
}

TGridDocumentUpdate::~TGridDocumentUpdate() {
  if (FDocument) FDocument->EndUpdate();
}

TGrid* TGridEvent::GetGrid() const { return TGrid::FromDocument(GetDocument()); }

WideString TGridEditEvent::GetCaption() const { return Format(res::SGridTyping, {ShortenText(FNewText)}); }

void TGridEditEvent::Write(const WideString& Text) {
  TDocument* Document = GetDocument();
  if (Document) Document->SelectNode(FNode);
  TGrid* Grid = GetGrid();
  if (!Grid) return;
  Grid->SetCurrentRow(FRow);
  Grid->SetCurrentCol(FCol);
  TGridCol* Col = Grid->GetCurrentGridCol();
  TGridRow* Row = Grid->GetCurrentGridRow();
  if (!Col || !Row || Col->Index != FCol || Row->Index != FRow) return;
  // Replaying puts back one value: no duplicate translation changes other rows meanwhile.
  TGridDocumentUpdate Update(Document);
  Grid->SetCellText(*Col, *Row, Text);
}

TGrid* TGridSelectionEvent::RestoreCell() {
  TDocument* Document = GetDocument();
  if (Document) Document->SelectNode(FNode);
  TGrid* Grid = GetGrid();
  if (!Grid) return nullptr;
  Grid->SetCurrentCol(FLeft);
  Grid->SetCurrentRow(FTop);
  return Grid;
}

TGrid* TGridSelectionEvent::Load(const AnsiString& Xml) {
  TGrid* Grid = RestoreCell();
  if (!Grid) return nullptr;
  // Replaying puts back recorded values: no duplicate translation changes other rows meanwhile.
  TGridDocumentUpdate Update(GetDocument());
  Grid->GetSelection().LoadFromText(Xml);
  return Grid;
}

WideString TGridClearEvent::GetCaption() const { return res::SGridClear; }

void TGridClearEvent::Redo() {
  if (TGrid* Grid = Load(FBefore)) {
    TGridDocumentUpdate Update(GetDocument());
    Grid->ClearSelectionCells();
  }
}

WideString TGridCutEvent::GetCaption() const { return res::SGridCut; }

WideString TGridPasteEvent::GetCaption() const { return res::SGridPaste; }

WideString TColumnHideEvent::GetCaption() const { return res::SColumnHide; }
void TColumnHideEvent::Undo() { FCol->SetVisible(true); }
void TColumnHideEvent::Redo() { FCol->SetVisible(false); }

WideString TColumnResizeEvent::GetCaption() const { return res::SColumnWidth; }

void TColumnResizeEvent::Apply(int Width) {
  if (TGrid* Grid = GetGrid()) Grid->SetColumnWidth(*FCol, Width);
  else FCol->SetWidth(Width);
}

}  // namespace ql
