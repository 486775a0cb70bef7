// The translation grid's editing commands: clearing, copying, cutting and pasting the selection
// and the current cell, and the user's column commands, each with its undo event.
#include <QByteArray>

#include <algorithm>
#include <exception>

#include <QFontMetrics>
#include <QScreen>

#include "core/code_pages.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/undo.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid.h"
#include "views/ui/grid_selection.h"
#include "views/ui/grid_undo.h"
#include "views/views_strings.h"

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

// A picture's bitmap beside what the open clipboard holds; other graphics have no clipboard form
// here.
void PutPictureBitmap(const TPictureField& Field) {
  if (!Field.CanUseClipboard() || HasNoGraphic(Field.GetAsQlPicture())) return;
  const AnsiString Bitmap = GetPictureGraphicData(Field.GetAsQlPicture());
  WideClipboard().SetData(CF_BITMAP, Bitmap.data(), static_cast<int>(Bitmap.size()));
}

// The clipboard's bitmap as the field's picture; false when there is none.
bool PastePictureField(TPictureField& Field) {
  TWideClipboard& Clipboard = WideClipboard();
  if (!Field.CanUseClipboard() || !Clipboard.HasBitmap()) return false;
  Clipboard.Open();
  const QByteArray Bytes = Clipboard.GetBytes(CF_BITMAP);
  Clipboard.Close();
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.constData(), Bytes.size());
  Stream.SetPosition(0);
  TQlPicture Picture;
  if (!Picture.TryLoadFromStream(Stream)) return false;
  Field.SetAsQlPicture(&Picture);
  return true;
}

}  // namespace

void TGrid::ClearCell(TGridCol& Col, TGridRow& Row) {
  if (IsCellReadOnly(Col, Row)) return;
  THoldRows Hold(*this);
  Col.Clear(Row);
  CellsChanged(Row);
  update();
}

void TGrid::ClearSelectionCells() {
  THoldRows Hold(*this);
  TGridDocumentUpdate Update(FDocument);
  const TGridArea& B = FSelection->GetBounds();
  for (int C = std::max(0, B.Left); C <= std::min(B.Right, GetColCount() - 1); ++C)
    for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
      if (FSelection->ContainsCell(C, R)) ClearCell(*GetCol(C), *GetRow(R));
}

void TGrid::ClearSelection() {
  if (!FDocument || FRows.empty()) return;
  FDocument->GetUndoStack().Push(std::make_unique<TGridClearEvent>(
      FDocument->GetSelectedNode(), TGridPlaces(*this, FSelection->GetBounds()), FSelection->SaveToText()));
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
  // One picture cell goes as its bitmap as well, for other programs and for pasting it alone.
  if (B.Left == B.Right && B.Top == B.Bottom && B.Left >= 0 && B.Left < GetColCount() && B.Top >= 0 &&
      B.Top < GetRowCount())
    if (const auto* Picture = dynamic_cast<const TPictureField*>(GetCellField(*GetCol(B.Left), *GetRow(B.Top))))
      PutPictureBitmap(*Picture);
  Clipboard.Close();
}

void TGrid::CutSelection() {
  if (!FDocument || FRows.empty()) return;
  FDocument->GetUndoStack().Push(std::make_unique<TGridCutEvent>(
      FDocument->GetSelectedNode(), TGridPlaces(*this, FSelection->GetBounds()), FSelection->SaveToText()));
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
  // A picture cell takes the clipboard's image, whatever text another program put beside it.
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (Col && Row && dynamic_cast<const TPictureField*>(GetCellField(*Col, *Row)) && Clipboard.HasBitmap())
    return PasteCell();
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
  THoldRows Hold(*this);
  TGridDocumentUpdate Update(FDocument);
  FSelection->SetArea(Left, Top, Right, Bottom);
  TGridPlaces Places(*this, FSelection->GetBounds());
  AnsiString Before = FSelection->SaveToText();
  // What lies past the grid's last row and column is left out, and said (empty values lose
  // nothing).
  TGridPasteReport Report;
  const size_t Rows = static_cast<size_t>(Bottom - Top + 1), Cols = static_cast<size_t>(Right - Left + 1);
  const auto Filled = [](const WideString& Value) { return !Value.empty(); };
  for (size_t I = 0; I < Values.size(); ++I) {
    const std::vector<WideString>& Line = Values[I];
    if (I >= Rows) Report.PastLastRow += std::any_of(Line.begin(), Line.end(), Filled) ? 1 : 0;
    else if (Line.size() > Cols)
      Report.PastLastColumn += static_cast<int>(std::count_if(Line.begin() + static_cast<ptrdiff_t>(Cols), Line.end(), Filled));
  }
  TakeCuts();
  // A value its cell cannot take leaves that cell; the first error comes after the undo event.
  std::exception_ptr FirstError;
  for (int R = Top; R <= Bottom; ++R) {
    const std::vector<WideString>& Line = Values[static_cast<size_t>(R - Top)];
    TGridRow& Row = *GetRow(R);
    for (int C = Left; C <= Right && C - Left < static_cast<int>(Line.size()); ++C) {
      if (IsCellReadOnly(*GetCol(C), Row)) {
        ++Report.ReadOnly;
        continue;
      }
      try {
        SetCellText(*GetCol(C), Row, Line[static_cast<size_t>(C - Left)]);
        Report.Wrote(R);
      } catch (const Exception&) {
        if (!FirstError) FirstError = std::current_exception();
      }
    }
    Row.GetRow()->Changed();
  }
  AnsiString After = FSelection->SaveToText();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridPasteEvent>(FDocument->GetSelectedNode(), std::move(Places), std::move(After), std::move(Before)));
  SayPaste(Report);
  if (FirstError) std::rethrow_exception(FirstError);
}

void TGrid::SayPaste(const TGridPasteReport& Report) {
  const int Cut = TakeCuts();
  if (!OnNotice) return;
  WideString Notice = Report.Cells == 0 ? WideString(res::SGridPastedNothing)
                      : Report.FirstRow == Report.LastRow
                          ? Format(res::SGridPastedCellsOneRow, {Report.Cells, Report.FirstRow + 1})
                          : Format(res::SGridPastedCells, {Report.Cells, Report.FirstRow + 1, Report.LastRow + 1});
  for (const auto& [Count, Text] : {std::pair{Report.PastLastColumn, res::SGridPastePastColumns},
                                    {Report.PastLastRow, res::SGridPastePastRows},
                                    {Report.ReadOnly, res::SGridPasteReadOnly},
                                    {Cut, res::SGridPasteCut}})
    if (Count > 0) Notice += u"; " + Format(Text, {Count});
  OnNotice(Notice + u".");
}

void TGrid::SayCut() {
  if (TakeCuts() > 0 && OnNotice)
    OnNotice(Format(res::SGridTextCut, {static_cast<int>(FCuts.Kept), FCuts.Limit,
                                        static_cast<int>(FCuts.Given - FCuts.Kept)}));
}

void TGrid::SayDuplicatesTranslated(int EventsBefore) {
  if (!FDocument || !OnNotice) return;
  const TUndoStack& Stack = FDocument->GetUndoStack();
  // The events pushed since (a push drops the redo steps after the current one first).
  for (int I = std::max(0, EventsBefore); I <= Stack.GetCurrentIndex(); ++I) {
    const auto* Auto = dynamic_cast<const TAutoTranslateEvent*>(Stack.GetEvent(I));
    if (!Auto) continue;
    const WideString Native = TUndoEvent::ShortenText(Auto->GetNativeText());
    const int Rows = static_cast<int>(Auto->GetRowCount());
    OnNotice(Rows == 1 ? Format(res::SGridDuplicateTranslated, {Native})
                       : Format(res::SGridDuplicatesTranslated, {Rows, Native}));
  }
}

void TGrid::EditorLimited(size_t Given, size_t Kept) {
  if (!OnNotice) return;
  const int Limit = FCellEdit->GetMaxLength();
  if (Kept == 0) OnNotice(Format(res::SGridEditLimit, {Limit}));
  else OnNotice(Format(res::SGridEditPasteCut, {static_cast<int>(Kept), static_cast<int>(Given), Limit}));
}

bool TGrid::GetCurrentTextLimit(int& Limit, int& Length) {
  Limit = Length = 0;
  // The row's translation in the edited language, wherever the current cell is on the row.
  TGridCol* Col = FEditing && FEditCol ? FEditCol : FindColumnOfKind(ckTranslation);
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row) return false;
  Limit = GetEditMaxLength(*Col, *Row);
  if (Limit <= 0) return false;
  Length = static_cast<int>(FEditing ? FCellEdit->GetText().size() : GetCellText(*Col, *Row).size());
  return true;
}

bool TGrid::CanCopyCell(TGridCol& Col, TGridRow& Row) const {
  const TField* Field = GetCellField(Col, Row);
  return (!Field || Field->CanUseClipboard()) && !IsCellEmpty(Col, Row);
}

bool TGrid::CanCutCell(TGridCol& Col, TGridRow& Row) const {
  return CanCopyCell(Col, Row) && !IsCellReadOnly(Col, Row);
}

bool TGrid::CanPasteCell(TGridCol& Col, TGridRow& Row) const {
  const TField* Field = GetCellField(Col, Row);
  if ((Field && !Field->CanUseClipboard()) || IsCellReadOnly(Col, Row)) return false;
  TWideClipboard& Clipboard = WideClipboard();
  // Paste takes the grid's own format first, whatever cell it starts at.
  if (Clipboard.HasFormat(GridClipboardFormat())) return true;
  return dynamic_cast<const TPictureField*>(Field) ? Clipboard.HasBitmap() : Clipboard.HasAnyText();
}

void TGrid::PasteCell() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || IsCellReadOnly(*Col, *Row) || !FDocument) return;
  if (auto* Picture = dynamic_cast<TPictureField*>(GetCellField(*Col, *Row))) {
    // The picture before is kept whole in the undo event: no text stands for a picture.
    auto Old = QlCast<TField>(Picture->Clone());
    THoldRows Hold(*this);
    if (!PastePictureField(*Picture)) return;
    Picture->Edited();
    FDocument->GetUndoStack().Push(std::make_unique<TGridValueEvent>(
        FDocument->GetSelectedNode(), *Col, *Row, res::SGridPaste, std::move(Old), QlCast<TField>(Picture->Clone())));
    CellsChanged(*Row);
    Row->GetRow()->Changed();
    update();
    return;
  }
  // A clipboard without text (a picture, another program's data) leaves the cell as it is.
  TWideClipboard& Clipboard = WideClipboard();
  if (!Clipboard.HasAnyText()) return;
  const WideString Text = Clipboard.HasWideText() ? Clipboard.GetAsWideText() : AnsiToWide(Clipboard.GetAsText());
  const WideString Old = GetCellText(*Col, *Row);
  const TGridTranslationState Before = TGridTranslationState::Of(*Col, *Row);
  THoldRows Hold(*this);
  TakeCuts();
  const int EventsBefore = FDocument->GetUndoStack().GetCurrentIndex() + 1;
  SetCellText(*Col, *Row, Text);
  Row->GetRow()->Changed();
  FDocument->GetUndoStack().Push(
      std::make_unique<TGridEditEvent>(FDocument->GetSelectedNode(), *Col, *Row, Old, Text, Before));
  SayCut();
  SayDuplicatesTranslated(EventsBefore);
}

void TGrid::HideColumn(TGridCol& Col) {
  if (FDocument) FDocument->GetUndoStack().Push(std::make_unique<TColumnHideEvent>(Col));
  Col.SetVisible(false);
}

void TGrid::ResizeColumn(TGridCol& Col, int Width) {
  if (FDocument) FDocument->GetUndoStack().Push(std::make_unique<TColumnResizeEvent>(Col, Width, Col.GetWidth()));
  SetColumnWidth(Col, Width);
}

// ---- in-place editing

int TGrid::GetEditMaxLength(TGridCol& Col, TGridRow& Row) {
  const TField* Native = Col.GetNativeField(Row);
  if (!Native) return 0;
  int Length = Native->GetMaxLength();
  const int Pixels = Row.GetRow()->GetMaxPixels();
  if (Pixels > 0) {
    QFont Font(font());
    WideString Name;
    int Size = 0;
    if (Col.GetCellFont(Row, Name, Size)) {
      Font.setFamily(ToQString(Name));
      if (Size > 0) Font.setPointSize(Size);
    }
    const int Average = QFontMetrics(Font).averageCharWidth();
    const int ByPixels = Average > 0 ? Pixels / Average : 0;
    if (ByPixels != 0 && (Length == 0 || ByPixels < Length)) Length = ByPixels;
  }
  return Length;
}

void TGrid::BeginEdit(bool Typing) {
  if (FEditing) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || !CanEditCellInline(*Col, *Row)) return;
  CloseDropList(false);
  FEditing = true;
  FEditRow = Row->GetRow();
  FEditCol = Col;
  FTextBeforeEdit = GetCellText(*Col, *Row);
  FTranslationBeforeEdit = TGridTranslationState::Of(*Col, *Row);
  FValueBeforeEdit.reset();
  if (const TField* Native = Col->GetNativeField(*Row); Native && Native->IsLiveEdit())
    if (const TField* Value = GetCellField(*Col, *Row)) FValueBeforeEdit = QlCast<TField>(Value->Clone());
  FModifiedBeforeEdit = FDocument && FDocument->GetModified();
  TCellEdit& Edit = *FCellEdit;
  const TField* Native = Row->GetRow()->GetNative();
  if (dynamic_cast<const TFloatField*>(Native)) Edit.Filter = TCellFilter::cfReal;
  else if (dynamic_cast<const TIntegerField*>(Native)) Edit.Filter = TCellFilter::cfInteger;
  else Edit.Filter = TCellFilter::cfAny;
  QFont Font(font());
  WideString Name;
  int Size = 0;
  if (Col->GetCellFont(*Row, Name, Size)) {
    Font.setFamily(ToQString(Name));
    if (Size > 0) Font.setPointSize(Size);
  }
  Edit.setFont(Font);
  Edit.SetCellLanguage(Col->GetLanguage(*Row));
  Edit.Area().SetShowHidden(Flags.Contains(gfShowHidden));
  if (const TField* CellNative = Col->GetNativeField(*Row)) {
    const WideString Text = CellNative->GetText();
    if (Text.find(u"\r\n") != WideString::npos) Edit.SetNewLine(nlCrLf);
    else if (Text.find(u"\n\r") != WideString::npos) Edit.SetNewLine(nlLfCr);
    else if (Text.find(u'\r') != WideString::npos) Edit.SetNewLine(nlCr);
    else if (Text.find(u'\n') != WideString::npos) Edit.SetNewLine(nlLf);
    Edit.SetWantReturns(Text.find_first_of(u"\r\n") != WideString::npos);
    Edit.SetWantTabs(Text.find(u'\t') != WideString::npos);
  } else {
    Edit.SetWantReturns(true);
    Edit.SetWantTabs(false);
  }
  PlaceCellEdit(*Col, *Row);
  // The limit applies to what is typed: a text already longer stays whole until the user shortens it.
  Edit.SetMaxLength(0);
  Edit.SetText(Typing ? WideString() : FTextBeforeEdit);
  Edit.SetMaxLength(GetEditMaxLength(*Col, *Row));
  PrepareEditorInput();
  Edit.show();
  Edit.raise();
  Edit.SetCaret(static_cast<int32_t>(Edit.GetText().size()), false);
  Edit.setFocus(Qt::OtherFocusReason);
}

void TGrid::PlaceCellEdit(TGridCol& Col, TGridRow& Row) {
  const QRect Client = ClientRect();
  const int Top = std::max(GetRowTop(Row.Index), GetHeaderHeight());
  FCellEdit->setGeometry(Client.left() + ColScreenLeft(Col) + CellMarginX, Client.top() + Top + CellMarginY,
                         std::max(1, Col.GetWidth() - 2 * CellMarginX), std::max(1, GetRowHeight(Row) - 2 * CellMarginY));
}

void TGrid::EditorChanged(const WideString& Text) {
  if (!FEditing) return;
  if (OnEditChange) OnEditChange(this);
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || Col != FEditCol || Row->GetRow() != FEditRow) return;
  const TField* Native = Col->GetNativeField(*Row);
  if (!Native || !Native->IsLiveEdit()) return;
  auto* Translation = dynamic_cast<TTranslationCol*>(Col);
  if (Translation) Translation->Typing = true;
  THoldRows Hold(*this);
  try {
    SetCellText(*Col, *Row, Text);
  } catch (const Exception&) {
    // Half-typed values that do not parse yet wait for the end of the edit.
  }
  if (Translation) Translation->Typing = false;
  // The row may have grown (a line break pasted): the editor grows with it.
  if (FEditing) PlaceCellEdit(*Col, *Row);
}

void TGrid::AbandonEditors() {
  FDropListOpen = false;
  if (FCellList) FCellList->hide();
  if (!FEditing) return;
  FEditing = false;
  FEditRow = nullptr;
  FEditCol = nullptr;
  FValueBeforeEdit.reset();
  FCellEdit->hide();
  FCellEdit->SetText({});
}

void TGrid::EndEdit(bool Focus) {
  if (!FEditing) return;
  FEditing = false;
  const WideString Text = FCellEdit->GetText();
  // The grid takes the focus before the editor hides: else Qt hands it to the next control on
  // the way, which repaints twice.
  if (Focus && isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
  FCellEdit->hide();
  FCellEdit->SetMaxLength(0);
  FCellEdit->SetText({});
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  const bool Same = Col && Row && Col == FEditCol && Row->GetRow() == FEditRow;
  FEditRow = nullptr;
  FEditCol = nullptr;
  FValueBeforeEdit.reset();
  if (!Same || Text == FTextBeforeEdit) return;
  // The write may translate the row's duplicates, which refreshes the grid: the edited row must
  // outlive that, for the undo event and the notifications below.
  THoldRows Hold(*this);
  TakeCuts();
  const int EventsBefore = FDocument ? FDocument->GetUndoStack().GetCurrentIndex() + 1 : 0;
  SetCellText(*Col, *Row, Text);
  if (FDocument)
    FDocument->GetUndoStack().Push(
        std::make_unique<TGridEditEvent>(FDocument->GetSelectedNode(), *Col, *Row, FTextBeforeEdit, Text,
                                         FTranslationBeforeEdit));
  Row->GetRow()->Changed();
  CurrentCellChanged();
  SayCut();
  SayDuplicatesTranslated(EventsBefore);
}

void TGrid::CancelEdit(bool Focus) {
  if (!FEditing) return;
  FEditing = false;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  // Only a live-edit field holds what was typed; any other cell never saw it. The value comes
  // back whole (a null, a text longer than the row's limit), not through its text.
  // Its translation's status comes back too, the links that show it (a form) hear of the change,
  // and a document that was saved before the edit is so again.
  if (Col && Row && Col == FEditCol && Row->GetRow() == FEditRow && FValueBeforeEdit)
    if (TField* Value = GetCellField(*Col, *Row)) {
      Value->Assign(*FValueBeforeEdit);
      FTranslationBeforeEdit.Restore(*Col, *Row);
      Row->GetRow()->Changed();
      CellsChanged(*Row);
      update();
      if (FDocument && !FModifiedBeforeEdit && FDocument->GetModified()) FDocument->SetModified(false);
    }
  FValueBeforeEdit.reset();
  FEditRow = nullptr;
  FEditCol = nullptr;
  FCellEdit->hide();
  FCellEdit->SetMaxLength(0);
  FCellEdit->SetText({});
  if (Focus && isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
}

void TGrid::FinishEdit(bool Focus) {
  if (CommitOnFinish) EndEdit(Focus);
  else CancelEdit(Focus);
}

void TGrid::CloseEditors() {
  CancelEdit(false);
  CloseDropList(false);
}

void TGrid::PlaceCellButton() {
  if (!FCellButton) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  int Flags = Col && Row && !IsCellReadOnly(*Col, *Row) ? GetCellEditFlags(*Col, *Row) : 0;
  // An ellipsis that would open nothing is not offered.
  if (!(Flags & eoValueList) && (Flags & eoDialog)) {
    const TField* Field = GetCellField(*Col, *Row);
    if (!Field || !Field->HasEditDialog()) Flags &= ~eoDialog;
  }
  const int Top = Row ? GetRowTop(Row->Index) : -1;
  if (!hasFocus() || FEditing || !(Flags & (eoValueList | eoDialog)) || Top < 0) {
    FCellButton->hide();
    return;
  }
  FCellButton->Kind = (Flags & eoValueList) ? 1 : 2;
  const QRect Client = ClientRect();
  FCellButton->setGeometry(Client.left() + ColScreenLeft(*Col) + Col->GetWidth() - 15 - 1, Client.top() + Top + 1, 15,
                           std::max(1, GetRowHeight(*Row) - 2));
  FCellButton->show();
}

void TGrid::OpenDropList() {
  if (FDropListOpen) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || IsCellReadOnly(*Col, *Row)) return;
  TField* Field = GetCellField(*Col, *Row);
  if (!Field) return;
  TCellList& List = *FCellList;
  List.Clear();
  List.SetLanguage(Col->GetLanguage(*Row));
  Field->GetValueList(List.Fields());
  // Under the cell, as wide as its column, at most eight values high; above the cell when the
  // screen has no room below it.
  const QRect Client = ClientRect();
  const int Top = std::max(GetRowTop(Row->Index), GetHeaderHeight());
  const QPoint Cell = mapToGlobal(QPoint(Client.left() + ColScreenLeft(*Col), Client.top() + Top));
  List.resize(Col->GetWidth(), List.height());
  List.SetVisibleItems(std::clamp(List.GetItemCount(), 1, 8));
  QPoint At(Cell.x(), Cell.y() + GetRowHeight(*Row));
  if (const QScreen* Screen = screen(); Screen && At.y() + List.height() > Screen->availableGeometry().bottom())
    At.setY(std::max(Screen->availableGeometry().top(), Cell.y() - List.height()));
  List.move(At);
  List.FieldsChanged();
  List.SelectField(Field);
  List.show();
  List.raise();
  FDropListOpen = true;
  update();
}

void TGrid::CloseDropList(bool Accept) {
  if (!FDropListOpen) return;
  FDropListOpen = false;
  FCellList->hide();
  update();
  if (!Accept) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  const TField* Chosen = FCellList->GetSelectedField();
  if (!Col || !Row || !Chosen || IsCellReadOnly(*Col, *Row)) return;
  TField* Field = GetCellField(*Col, *Row);
  if (!Field) return;
  const WideString Old = GetCellText(*Col, *Row);
  const TGridTranslationState Before = TGridTranslationState::Of(*Col, *Row);
  THoldRows Hold(*this);
  Field->Assign(*Chosen);
  Field->Edited();
  const WideString New = GetCellText(*Col, *Row);
  if (FDocument && New != Old)
    FDocument->GetUndoStack().Push(
        std::make_unique<TGridEditEvent>(FDocument->GetSelectedNode(), *Col, *Row, Old, New, Before));
  RowChanged(Row->GetRow());
}

void TGrid::EditCellDialog() {
  TGridRow* Row = GetCurrentGridRow();
  TGridCol* Translation = FindColumnOfKind(ckTranslation);
  if (!Row || !Translation || IsCellReadOnly(*Translation, *Row)) return;
  TField* Field = Translation->GetField(*Row);
  if (!Field) return;
  THoldRows Hold(*this);
  const WideString Old = GetCellText(*Translation, *Row);
  const TGridTranslationState Before = TGridTranslationState::Of(*Translation, *Row);
  if (!Field->Edit()) return;
  Field->Edited();
  // One undo step, as a value typed or chosen from the list is, while the column is shown.
  const WideString New = GetCellText(*Translation, *Row);
  if (FDocument && New != Old && Translation->GetVisible() && Translation->Index >= 0 &&
      Translation->Index < GetColCount() && GetCol(Translation->Index) == Translation)
    FDocument->GetUndoStack().Push(
        std::make_unique<TGridEditEvent>(FDocument->GetSelectedNode(), *Translation, *Row, Old, New, Before));
  RowChanged(Row->GetRow());
}

}  // namespace ql
