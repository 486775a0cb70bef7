// The translation grid's editing commands: clearing, copying, cutting and pasting the selection
// and the current cell, and the user's column commands, each with its undo event.
#include <QByteArray>

#include <algorithm>
#include <exception>

#include "core/code_pages.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "views/ui/grid.h"
#include "views/ui/grid_undo.h"

namespace ql {

namespace {

// Lines end at CR, LF or CR LF; one line break at the very end ends the block.
std::vector<WideString> SplitLines(const WideString& Text) {
  std::vector<WideString> Lines;
  WideString Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'\r' || C == u'\n') {
      Lines.push_back(std::move(Line));
      Line.clear();
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line += C;
    }
  }
  if (!Line.empty() || Lines.empty()) Lines.push_back(std::move(Line));
  return Lines;
}

// Every TAB separates two values: an empty value stays an empty cell.
std::vector<WideString> SplitValues(const WideString& Line) {
  std::vector<WideString> Values(1);
  for (char16_t C : Line) {
    if (C == u'\t') Values.emplace_back();
    else Values.back() += C;
  }
  return Values;
}

}  // namespace

void TGrid::ClearCell(TGridCol& Col, TGridRow& Row) {
  if (IsCellReadOnly(Col, Row)) return;
  Col.Clear(Row);
  Row.ClearMeasure();
  update();
}

void TGrid::ClearSelectionCells() {
  TGridDocumentUpdate Update(FDocument);
  const TGridArea& B = FSelection->GetBounds();
  for (int C = std::max(0, B.Left); C <= std::min(B.Right, GetColCount() - 1); ++C)
    for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
      if (FSelection->ContainsCell(C, R)) ClearCell(*GetCol(C), *GetRow(R));
}

void TGrid::ClearSelection() {
  if (!FDocument || FRows.empty()) return;
  const TGridArea& B = FSelection->GetBounds();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridClearEvent>(FDocument->GetSelectedNode(), B.Left, B.Top, FSelection->SaveToText()));
  ClearSelectionCells();
}

void TGrid::CopySelection() {
  if (!FDocument || FRows.empty()) return;
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  FSelection->CopyToClipboard();
  const TGridArea& B = FSelection->GetBounds();
  WideString Wide;
  AnsiString Ansi;
  bool FirstRow = true;
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R) {
    if (!FSelection->ContainsRow(R)) continue;
    if (!FirstRow) {
      Wide += u"\r\n";
      Ansi += "\r\n";
    }
    FirstRow = false;
    bool FirstCell = true;
    TGridRow& Row = *GetRow(R);
    for (int C = std::max(0, B.Left); C <= std::min(B.Right, GetColCount() - 1); ++C) {
      if (!FSelection->ContainsCell(C, R)) continue;
      if (!FirstCell) {
        Wide += u'\t';
        Ansi += '\t';
      }
      FirstCell = false;
      TGridCol& Col = *GetCol(C);
      const WideString Text = GetCellText(Col, Row);
      Wide += Text;
      const TLanguage* Language = Col.GetLanguage(Row);
      Ansi += WideToAnsi(Text, Language ? static_cast<uint32_t>(Language->GetCodePage()) : 0);
    }
  }
  Clipboard.Open();
  Clipboard.SetAsText(Ansi);
  Clipboard.SetAsWideText(Wide);
  Clipboard.Close();
}

void TGrid::CutSelection() {
  if (!FDocument || FRows.empty()) return;
  const TGridArea& B = FSelection->GetBounds();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridCutEvent>(FDocument->GetSelectedNode(), B.Left, B.Top, FSelection->SaveToText()));
  CopySelection();
  ClearSelectionCells();
}

void TGrid::PasteSelection() {
  if (!FDocument || FRows.empty()) return;
  TWideClipboard& Clipboard = WideClipboard();
  if (Clipboard.HasFormat(GridClipboardFormat())) {
    TGridDocumentUpdate Update(FDocument);
    FSelection->PasteFromClipboard();
    return;
  }
  if (!Clipboard.HasAnyText()) return;
  // The Unicode text when there is one: the ANSI form may have lost characters.
  const WideString Text = Clipboard.HasWideText() ? Clipboard.GetAsWideText() : AnsiToWide(Clipboard.GetAsText());
  if (Text.find_first_of(u"\t\r\n") != WideString::npos) PasteTextBlock(Text);
  else PasteCell();
}

void TGrid::PasteTextBlock(const WideString& Text) {
  if (!FDocument || FRows.empty()) return;
  const std::vector<WideString> Lines = SplitLines(Text);
  std::vector<std::vector<WideString>> Values;
  size_t Width = 1;
  for (const WideString& Line : Lines) {
    Values.push_back(SplitValues(Line));
    Width = std::max(Width, Values.back().size());
  }
  const int Left = FCurrentCol, Top = std::max(0, FCurrentRow);
  const int Right = std::min(GetColCount() - 1, Left + static_cast<int>(Width) - 1);
  const int Bottom = std::min(GetRowCount() - 1, Top + static_cast<int>(Values.size()) - 1);
  TGridDocumentUpdate Update(FDocument);
  FSelection->SetArea(Left, Top, Right, Bottom);
  AnsiString Before = FSelection->SaveToText();
  // A value its cell cannot take leaves that cell; the first error comes after the undo event.
  std::exception_ptr FirstError;
  for (int R = Top; R <= Bottom; ++R) {
    const std::vector<WideString>& Line = Values[static_cast<size_t>(R - Top)];
    TGridRow& Row = *GetRow(R);
    for (int C = Left; C <= Right && C - Left < static_cast<int>(Line.size()); ++C) {
      try {
        SetCellText(*GetCol(C), Row, Line[static_cast<size_t>(C - Left)]);
      } catch (const Exception&) {
        if (!FirstError) FirstError = std::current_exception();
      }
    }
    Row.GetRow()->Changed();
  }
  AnsiString After = FSelection->SaveToText();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridPasteEvent>(FDocument->GetSelectedNode(), std::move(After), std::move(Before), Top, Left));
  if (FirstError) std::rethrow_exception(FirstError);
}

void TGrid::CopyCell() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row) return;
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  Clipboard.Open();
  Clipboard.SetAsWideText(GetCellText(*Col, *Row));
  Clipboard.Close();
}

void TGrid::PasteCell() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || IsCellReadOnly(*Col, *Row) || !FDocument) return;
  const WideString Text = WideClipboard().GetAsWideText();
  const WideString Old = GetCellText(*Col, *Row);
  SetCellText(*Col, *Row, Text);
  Row->GetRow()->Changed();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridEditEvent>(FDocument->GetSelectedNode(), Col->Index, Row->Index, Old, Text));
}

void TGrid::CutCell() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || IsCellReadOnly(*Col, *Row)) return;
  CopyCell();
  ClearCell(*Col, *Row);
}

void TGrid::HideColumn(TGridCol& Col) {
  if (FDocument) FDocument->GetUndoStack().Push(std::make_unique<TColumnHideEvent>(&Col));
  Col.SetVisible(false);
}

void TGrid::ResizeColumn(TGridCol& Col, int Width) {
  if (FDocument) FDocument->GetUndoStack().Push(std::make_unique<TColumnResizeEvent>(&Col, Width, Col.GetWidth()));
  SetColumnWidth(Col, Width);
}

}  // namespace ql
