#include "views/ui/grid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/draw_text_flags.h"
#include "core/task.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "platform/locale_services.h"
#include "views/grid_col_factory.h"
#include "views/ui/grid_cells.h"

namespace ql {

namespace {

// What the document asks of its grid.
class TGridLink : public IGrid {
 public:
  explicit TGridLink(TGrid& Grid) : FGrid(Grid) {}
  void PostEdit() override {}
  void RefreshRows() override { FGrid.Refresh(); }
  void Reload() override { FGrid.Refresh(); }
  void RefreshRow(TRow* Row) override { FGrid.RowChanged(Row); }
  void SwitchLanguage(TLanguage* OldLanguage, TLanguage* NewLanguage) override {
    FGrid.LanguageChanged(OldLanguage, NewLanguage);
  }
  int GetCurrentColumn() const override { return FGrid.GetCurrentColIndex(); }
  void SetCurrentColumn(int Index) override { FGrid.SetCurrentCol(Index); }
  int GetCurrentRowIndex() const override { return FGrid.GetCurrentRowIndex(); }
  void SetCurrentRow(int Index) override { FGrid.SetCurrentRow(Index); }
  int GetColumnCount() const override { return FGrid.GetColCount(); }
  int GetRowCount() const override { return FGrid.GetRowCount(); }
  TRow* GetCurrentRow() const override {
    TGridRow* Row = FGrid.GetCurrentGridRow();
    return Row ? Row->GetRow() : nullptr;
  }
  AnsiString GetCurrentRowContext() const override {
    TGridRow* Row = FGrid.GetCurrentGridRow();
    return Row ? WideToUtf8(Row->GetContextPath(FGrid.GetNode())) : AnsiString();
  }
  int FindRowByContext(const AnsiString& Context) override { return FGrid.SelectContext(Utf8ToWide(Context)); }
  int FindRow(TRow* Row) override { return FGrid.SelectRow(Row); }
  bool SelectColumnById(int Id) override { return FGrid.SelectColumnKind(Id); }
  void PrintRows(TMyPrinter& Page, int Options) override { FGrid.Print(Page, Options); }

 private:
  TGrid& FGrid;
};

// Half to the even neighbour.
int RoundEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Sort keys by which rows compare as CompareWideStrings orders their texts.
struct TSortKey {
  std::string Key;  // the locale's collation key; empty without one
  WideString Text;
};

}  // namespace

TGrid::TGrid(QWidget* Parent)
    : TMyScrollControl(Parent), FFilter(std::make_unique<TGridFilter>()), FLink(std::make_unique<TGridLink>(*this)) {
  SetColor(clWhite);
  SetScrollBars(TScrollBarStyle::ssVertical);
  QFont Font(QStringLiteral("Arial"));
  Font.setPointSize(10);
  setFont(Font);
  setFocusPolicy(Qt::StrongFocus);
  const TGridColFactory& Factory = GridColFactory();
  for (int I = 0; I < Factory.GetCount(); ++I) {
    std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Factory.GetClass(I).Name);
    auto* Col = dynamic_cast<TGridCol*>(Object.get());
    if (!Col) continue;
    Object.release();
    FRegistered.emplace_back(Col);
    Col->SetGrid(this, nullptr);
  }
}

TGrid::~TGrid() { ReleaseTranslationColumns(); }

void TGrid::ReleaseTranslationColumns() {
  // Translation columns outlive the grid with their languages: let them forget it.
  if (FDocument)
    for (int I = 0; I < FDocument->GetLanguageCount(); ++I)
      if (auto* Col = dynamic_cast<TTranslationCol*>(FDocument->GetLanguage(I)->GetColumn()))
        if (Col->GetGrid() == this) Col->SetGrid(nullptr, nullptr);
}

void TGrid::SetDocument(TDocument* Document) {
  if (FDocument == Document) return;
  SetNode(nullptr);
  ReleaseTranslationColumns();
  FDocument = Document;
  for (auto& Col : FRegistered) Col->SetGrid(this, Document);
  FVisible.clear();
  FSortColumn = nullptr;
  FCurrentCol = 0;
  UpdateColumns();
}

void TGrid::SetNode(TNode* Node) {
  FNode = Node;
  ResetScrollPosition();
  FCurrentRow = -1;
  FRows.clear();
  if (Node) ReloadRows();
  if (!FRows.empty()) SetCurrentRow(0);
  UpdateScrollBars();
  update();
}

void TGrid::UnlockReload() {
  ReloadRows();
  FReloadLocked = false;
}

void TGrid::ReloadRows() {
  if (FVisible.empty()) UpdateColumns();
  FRows.clear();
  LoadGridRows();
}

void TGrid::CollectRows(TNode& Node, std::vector<TRow*>& Rows) const {
  if (&Node != FNode && Node.IsTemporary()) return;
  const int Count = Node.GetRowCount();
  for (int I = 0; I < Count; ++I) {
    TRow* Row = Node.GetRow(I);
    if (!Row || Row->IsNativeMissing()) continue;
    if (!FilterGridRow(*FFilter, *Row)) continue;
    if (FDocument && FDocument->GetExchanged() && IsHiddenForExchange(*Row)) continue;
    Rows.push_back(Row);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectRows(*Node.GetNode(I), Rows);
}

bool TGrid::IsHiddenForExchange(const TRow& Row) const {
  if (Row.GetHidden()) return true;
  bool AnyVisible = false, AllHidden = true;
  for (TGridCol* Col : FVisible) {
    AnyVisible = true;
    const TTranslation* Translation = Col->GetTranslation(Row);
    if (!Translation) continue;
    if (!Translation->GetHidden()) AllHidden = false;
  }
  return AnyVisible && AllHidden;
}

void TGrid::LoadGridRows() {
  if (FNode) {
    std::vector<TRow*> Rows;
    CollectRows(*FNode, Rows);
    if (FFilter->Custom == cfDuplicate) Rows = KeepInconsistentDuplicates(Rows);
    FRows.reserve(Rows.size());
    for (size_t I = 0; I < Rows.size(); ++I) FRows.emplace_back(Rows[I], static_cast<int32_t>(I));
  }
  SortRows();
  if (FCurrentRow > GetRowCount() - 1) {
    const int Last = GetRowCount() - 1;
    FCurrentRow = -2;  // so that the move below counts as a change
    SetCurrentRow(Last);
  }
  if (FDocument) FDocument->UpdateStatusView();
  UpdateScrollBars();
  update();
}

void TGrid::SortRows() {
  if (!FSortColumn || FSortColumn->GetSort() == csNone || FRows.empty()) return;
  TTask* Task = GlobalTask();
  if (Task) Task->BeginWait();
  const int Direction = FSortColumn->GetSort() == csAscending ? 1 : 2;
  // One text (and collation key) per row, then a sort on them: the same order as comparing
  // the texts pair by pair, at a fraction of the cost.
  std::vector<TSortKey> Keys(FRows.size());
  for (size_t I = 0; I < FRows.size(); ++I) {
    Keys[I].Text = FSortColumn->GetText(FRows[I]);
    if (!PlatformSortKey(LOCALE_USER_DEFAULT, 0, Keys[I].Text, Keys[I].Key)) Keys[I].Key.clear();
  }
  std::vector<size_t> Order(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
    const TSortKey& KA = Keys[A];
    const TSortKey& KB = Keys[B];
    int C = KA.Key.compare(KB.Key);
    if (C == 0) C = KA.Text.compare(KB.Text);
    return Direction == 1 ? C < 0 : C > 0;
  });
  std::vector<TGridRow> Sorted;
  Sorted.reserve(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I) {
    Sorted.push_back(FRows[Order[I]]);
    Sorted.back().Index = static_cast<int32_t>(I);
    Sorted.back().ClearMeasure();
  }
  FRows = std::move(Sorted);
  update();
  if (Task) Task->EndWait();
}

void TGrid::ApplyColumnSort(TGridCol& Col, TColumnSort Value) {
  TGridRow* Current = GetCurrentGridRow();
  TRow* Remembered = Current ? Current->GetRow() : nullptr;
  for (TGridCol* C : FVisible) C->StoreSort(csNone);
  Col.StoreSort(Value);
  FSortColumn = &Col;
  if (Value == csNone) ReloadRows();
  else SortRows();
  if (Remembered) SelectRow(Remembered);
}

void TGrid::InvalidateColumn(TGridCol& /*Col*/) { update(); }

void TGrid::ColumnRemoved(TGridCol& Col) {
  if (FSortColumn == &Col) FSortColumn = nullptr;
  const auto It = std::find(FVisible.begin(), FVisible.end(), &Col);
  if (It == FVisible.end()) return;
  FVisible.erase(It);
  for (size_t I = 0; I < FVisible.size(); ++I) FVisible[I]->Index = static_cast<int32_t>(I);
  if (FCurrentCol > GetColCount() - 1) FCurrentCol = std::max(0, GetColCount() - 1);
  DistributeColumnWidths(0, IndexColWidth);
  for (TGridRow& Row : FRows) Row.ClearMeasure();
  update();
}

void TGrid::InvalidateRows() {
  for (TGridRow& Row : FRows) Row.ClearMeasure();
  update();
}

void TGrid::RowChanged(TRow* Row) {
  for (TGridRow& R : FRows)
    if (R.GetRow() == Row) R.ClearMeasure();
  if (OnChange) OnChange(this);
  ScrollToCurrentRow();
  UpdateScrollBars();
  update();
}

int TGrid::SelectRow(TRow* Row) {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].GetRow() == Row) {
      SetCurrentRow(static_cast<int>(I));
      return static_cast<int>(I);
    }
  return -1;
}

int TGrid::SelectContext(const WideString& Context) {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].GetContextPath(FNode) == Context) {
      SetCurrentRow(static_cast<int>(I));
      return static_cast<int>(I);
    }
  return -1;
}

bool TGrid::SelectColumnKind(int Kind) {
  for (size_t I = 0; I < FVisible.size(); ++I)
    if (FVisible[I]->GetKind() == Kind) {
      SetCurrentCol(static_cast<int>(I));
      return true;
    }
  return false;
}

TGridRow* TGrid::GetCurrentGridRow() {
  if (!FDocument || FCurrentRow < 0 || FCurrentRow >= GetRowCount()) return nullptr;
  return &FRows[static_cast<size_t>(FCurrentRow)];
}

TGridCol* TGrid::GetCurrentGridCol() const {
  if (FCurrentCol < 0 || FCurrentCol >= GetColCount()) return nullptr;
  return FVisible[static_cast<size_t>(FCurrentCol)];
}

void TGrid::SetCurrentRow(int Index) {
  if (Index < 0) Index = 0;
  if (Index == FCurrentRow) return;
  FCurrentRow = Index;
  ScrollToCurrentRow();
  CurrentCellChanged();
  if (TGridRow* Row = GetCurrentGridRow()) Row->GetRow()->NotifyCurrent();
  if (FDocument) FDocument->UpdateStatusRow();
  update();
}

void TGrid::SetCurrentCol(int Index) {
  if (Index == FCurrentCol) return;
  FCurrentCol = Index;
  CurrentCellChanged();
  if (TGridCol* Col = GetCurrentGridCol()) Col->Activated();
  update();
}

void TGrid::CurrentCellChanged() {
  if (!FColumnUpdates) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (Col && Row) Col->Select(*Row);
  if (OnCellChange) OnCellChange(this);
  if (OnChange) OnChange(this);
}

TGridCol* TGrid::FindColumnOfKind(int Kind) const {
  if (Kind == ckTranslation) {
    const TLanguage* Language = FDocument ? FDocument->GetCurrentLanguage() : nullptr;
    return Language ? dynamic_cast<TTranslationCol*>(Language->GetColumn()) : nullptr;
  }
  for (const auto& Col : FRegistered)
    if (Col->GetKind() == Kind) return Col.get();
  return nullptr;
}

// ---- columns

void TGrid::UpdateColumns() {
  if (!FDocument || !FColumnUpdates) return;
  FVisible.clear();
  for (const auto& Col : FRegistered)
    if (Col->GetVisible()) FVisible.push_back(Col.get());
  for (int I = 0; I < FDocument->GetLanguageCount(); ++I) {
    auto* Col = dynamic_cast<TTranslationCol*>(FDocument->GetLanguage(I)->GetColumn());
    if (!Col) continue;
    Col->SetGrid(this, FDocument);
    if (Col->GetVisible()) FVisible.push_back(Col);
  }
  std::stable_sort(FVisible.begin(), FVisible.end(), [](const TGridCol* A, const TGridCol* B) {
    if (A->GetKind() != B->GetKind()) return A->GetKind() < B->GetKind();
    return WideToUtf8(A->GetCaption()) < WideToUtf8(B->GetCaption());
  });
  for (size_t I = 0; I < FVisible.size(); ++I) FVisible[I]->Index = static_cast<int32_t>(I);
  DistributeColumnWidths(0, IndexColWidth);
  if (const TLanguage* Language = FDocument->GetCurrentLanguage()) {
    for (size_t I = 0; I < FVisible.size(); ++I) {
      const auto* Col = dynamic_cast<const TTranslationCol*>(FVisible[I]);
      if (Col && Col->GetLanguage() && Col->GetLanguage()->GetId() == Language->GetId())
        FCurrentCol = static_cast<int>(I);
    }
  }
  for (TGridRow& Row : FRows) Row.ClearMeasure();
  update();
}

void TGrid::DistributeColumnWidths(int From, int X) {
  if (From < 0 || From >= GetColCount()) return;
  double Sum = 0;
  for (int I = From; I < GetColCount(); ++I) Sum += FVisible[static_cast<size_t>(I)]->GetWidth();
  const int Room = ClientWidth() - X;
  int Left = X;
  for (int I = From; I < GetColCount(); ++I) {
    TGridCol* Col = FVisible[static_cast<size_t>(I)];
    Col->Left = Left - IndexColWidth;
    const int Width = I == GetColCount() - 1 ? ClientWidth() - Left : RoundEven(Room * Col->GetWidth() / Sum);
    Col->SetWidth(Width);
    Left += Col->GetWidth();
  }
}

void TGrid::SetColumnWidth(TGridCol& Col, int Width) {
  Col.SetWidth(Width);
  DistributeColumnWidths(Col.Index + 1, IndexColWidth + Col.Left + Col.GetWidth());
  InvalidateRows();
}

void TGrid::ResetColumnWidths() {
  for (TGridCol* Col : FVisible) Col->SetWidth(100);
  if (FColumnUpdates) UpdateColumns();
}

void TGrid::ColumnVisibilityChanged(TGridCol& /*Col*/, bool Shown) {
  if (!Shown && FCurrentCol > GetColCount() - 1) FCurrentCol = GetColCount() - 1;
  CurrentCellChanged();
  UpdateScrollBars();
  update();
}

void TGrid::LanguageChanged(TLanguage* OldLanguage, TLanguage* NewLanguage) {
  FColumnUpdates = false;
  int Remembered = 0;
  if (OldLanguage) {
    TTranslationCol* Shown = nullptr;
    int Count = 0;
    for (TGridCol* Col : FVisible)
      if (auto* T = dynamic_cast<TTranslationCol*>(Col)) {
        Shown = T;
        ++Count;
      }
    if (Count == 1 && Shown->GetLanguage() != NewLanguage) {
      Remembered = Shown->GetWidth();
      Shown->StoreVisible(false);
    }
  }
  if (NewLanguage)
    if (auto* Col = dynamic_cast<TTranslationCol*>(NewLanguage->GetColumn())) {
      if (Remembered > 0) Col->SetWidth(Remembered);
      Col->SetGrid(this, FDocument);
      Col->StoreVisible(true);
    }
  FColumnUpdates = true;
  UpdateColumns();
  CurrentCellChanged();
}

// ---- cells

void TGrid::SetCellText(TGridCol& Col, TGridRow& Row, const WideString& Text) {
  if (IsCellReadOnly(Col, Row)) return;
  Col.SetText(Row, Text);
  Row.ClearMeasure();
  update();
}

bool TGrid::IsCellSelected(const TGridCol& Col, const TGridRow& Row) const {
  return Col.Index == FCurrentCol && Row.Index == FCurrentRow;
}

bool TGrid::IsCellReadOnly(TGridCol& Col, TGridRow& Row) const {
  if (ReadOnly || Col.IsReadOnly() || Row.IsDisabled()) return true;
  if (FDocument && FDocument->GetReadOnly()) return true;
  if (Col.GetKind() == ckTranslation) {
    const TTranslation* Translation = Col.GetTranslation(*Row.GetRow());
    if (Translation && Translation->GetHidden()) return true;
  }
  return false;
}

int TGrid::GetCellEditFlags(TGridCol& Col, TGridRow& Row) const {
  if (Col.GetKind() == ckTranslation)
    if (const TField* Field = Col.GetField(Row)) return Field->GetEditOptions();
  return IsCellReadOnly(Col, Row) ? 0 : eoInline;
}

bool TGrid::CanEditCellInline(TGridCol& Col, TGridRow& Row) const {
  if (IsCellReadOnly(Col, Row)) return false;
  const TField* Field = Col.GetField(Row);
  return !Field || (Field->GetEditOptions() & eoInline);
}

bool TGrid::IsCellEmpty(TGridCol& Col, TGridRow& Row) const {
  if (const TField* Field = Col.GetField(Row)) return Field->IsNull();
  return Col.GetText(Row).empty();
}

// ---- geometry

int TGrid::GetLineHeight() { return GetFontHeight(); }

int TGrid::GetHeaderHeight() { return GetLineHeight() + 2 * CellMarginY + 1; }

QFont TGrid::DeviceFont(const QFont& Font) const {
  if (FPrintDpi <= 0) return Font;
  // Printer canvases draw in dots: the point size becomes pixels at the printer's resolution.
  QFont Scaled(Font);
  const double Points = Font.pointSizeF() > 0 ? Font.pointSizeF() : 10.0;
  Scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(Points * FPrintDpi / 72.0))));
  return Scaled;
}

void TGrid::SetCellFont(QPainter& Canvas, TGridCol& Col, TGridRow& Row) {
  WideString Name;
  int Size = 0;
  QFont Font(font());
  if (Col.GetCellFont(Row, Name, Size)) {
    Font.setFamily(ToQString(Name));
    if (Size > 0) Font.setPointSize(Size);
  }
  Canvas.setFont(DeviceFont(Font));
}

void TGrid::MeasureRow(TGridRow& Row) {
  if (Row.Measured) return;
  Row.MeasuredHeight = 0;
  QImage Scratch(1, 1, QImage::Format_RGB32);
  QPainter Canvas(&Scratch);
  for (TGridCol* Col : FVisible) {
    SetCellFont(Canvas, *Col, Row);
    const int Height = MeasureGridCell(*this, *Col, Row, Canvas, Col->GetWidth() - 2 * CellMarginX);
    Row.MeasuredHeight = std::max(Row.MeasuredHeight, Height);
  }
  Row.Measured = true;
}

int TGrid::GetRowHeight(TGridRow& Row) {
  MeasureRow(Row);
  return (Row.MeasuredHeight > 0 ? Row.MeasuredHeight : GetLineHeight()) + 2 * CellMarginY;
}

int TGrid::MeasureUpTo(int32_t Row, int Step) const {
  auto* Self = const_cast<TGrid*>(this);
  if (FRows.empty()) return 0;
  const int Room = ClientHeight() - Self->GetHeaderHeight();
  int Count = 0, Used = 0;
  for (int32_t R = std::clamp(Row, 0, GetRowCount() - 1); R >= 0 && R < GetRowCount(); R += Step) {
    Used += Self->GetRowHeight(Self->FRows[static_cast<size_t>(R)]);
    if (Used > Room) break;
    ++Count;
  }
  return std::max(Count, 1);
}

int32_t TGrid::GetPageUpSize(int32_t Row) const { return MeasureUpTo(Row, -1); }
int32_t TGrid::GetPageDownSize(int32_t Row) const { return MeasureUpTo(Row, 1); }

// ---- painting

void TGrid::paintEvent(QPaintEvent* /*Event*/) {
  QPainter Canvas(this);
  const QRect Client = ClientRect();
  Canvas.fillRect(rect(), ToQColor(GetColor()));
  if (FDocument) {
    Canvas.setClipRect(Client);
    Canvas.translate(Client.topLeft());
    Canvas.setFont(font());
    const int Width = Client.width();
    const int Height = Client.height();
    const int Header = GetHeaderHeight();
    // Lay out the rows from the top row to one past the last visible one.
    struct TPlaced {
      TGridRow* Row;
      int Top, Height;
    };
    std::vector<TPlaced> Placed;
    int Y = Header;
    for (int R = GetTopRow(); R < GetRowCount() && Y <= Height; ++R) {
      TGridRow& Row = FRows[static_cast<size_t>(R)];
      const int H = GetRowHeight(Row);
      Row.Top = Y;
      Placed.push_back({&Row, Y, H});
      Y += H;
    }
    const bool Active = hasFocus();
    // Backgrounds.
    for (const TPlaced& P : Placed) {
      if (P.Row->IsDisabled()) FillColorRect(Canvas, 0, P.Top, Width, P.Height, RGB(243, 243, 243));
      for (TGridCol* Col : FVisible) PaintGridCellBackground(*this, *Col, *P.Row, Canvas, P.Top, P.Height);
    }
    // Cells.
    for (const TPlaced& P : Placed) {
      for (TGridCol* Col : FVisible) {
        const int Left = ColScreenLeft(*Col);
        const bool Selected = IsCellSelected(*Col, *P.Row);
        bool Highlighted = false;
        if (Selected && (Active || !Flags.Contains(gfHideSelection))) {
          DrawSelectionRect(Canvas, Left, P.Top, Col->GetWidth(), P.Height, Active);
          Highlighted = true;
        }
        SetCellFont(Canvas, *Col, *P.Row);
        if (!Highlighted) SetCanvasFontColor(Canvas, clWindowText);
        else SetSelectionColors(Canvas, Active);
        PaintGridCell(*this, *Col, *P.Row, Canvas, false, P.Height - 2 * CellMarginY, Col->GetWidth() - 2 * CellMarginX,
                      P.Top + CellMarginY, Left + CellMarginX);
        PaintGridCellOverlay(*this, *Col, *P.Row, Canvas, P.Top, Highlighted);
        if (Selected && Active) DrawFocusRectangle(Canvas, Left, P.Top, Col->GetWidth(), P.Height);
      }
    }
    // Grid lines.
    Canvas.setFont(font());
    Canvas.setPen(ToQColor(clSilver));
    Canvas.drawLine(0, Header - 1, Width, Header - 1);
    int Bottom = Header;
    for (const TPlaced& P : Placed) {
      Bottom = P.Top + P.Height;
      Canvas.drawLine(0, Bottom - 1, Width, Bottom - 1);
    }
    Canvas.drawLine(IndexColWidth - 1, Header, IndexColWidth - 1, Bottom - 1);
    for (TGridCol* Col : FVisible) {
      const int X = ColScreenLeft(*Col) + Col->GetWidth() - 1;
      Canvas.drawLine(X, Header, X, Bottom - 1);
    }
    PaintHeaders(Canvas);
    for (const TPlaced& P : Placed) PaintIndexCell(Canvas, *P.Row, P.Top, P.Height);
    Canvas.resetTransform();
    Canvas.setClipping(false);
  }
  PaintBorder(Canvas);
}

void TGrid::PaintHeaders(QPainter& Canvas) {
  const int Header = GetHeaderHeight();
  DrawButtonFrame(Canvas, 0, 0, IndexColWidth, Header, DFCS_BUTTONPUSH);
  for (TGridCol* Col : FVisible) {
    const int Left = ColScreenLeft(*Col);
    const bool Pressed = Col->GetPressed();
    DrawButtonFrame(Canvas, Left, 0, Col->GetWidth(), Header, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    QFont Font = font();
    Font.setBold(Col->Index == FCurrentCol);
    Canvas.setFont(Font);
    SetCanvasFontColor(Canvas, isEnabled() ? clBtnText : clGrayText);
    uint32_t Format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (Col->GetAlignment() == 1) Format |= DT_RIGHT;
    else if (Col->GetAlignment() == 2) Format |= DT_CENTER;
    const int Shift = Pressed ? 1 : 0;
    WideDrawText(Canvas, Left + CellMarginX + Shift, CellMarginY + Shift, Col->GetWidth() - 2 * CellMarginX,
                 Header - 2 * CellMarginY, Col->GetCaption(), Format);
  }
  Canvas.setFont(font());
}

void TGrid::PaintIndexCell(QPainter& Canvas, TGridRow& Row, int Top, int Height) {
  DrawButtonFrame(Canvas, 0, Top, IndexColWidth, Height, DFCS_BUTTONPUSH);
  if (Flags.Contains(gfShowRowStatus))
    DrawRowStatusMark(Canvas, (IndexColWidth - 4) / 2, Top + (Height - 4) / 2, Row.GetRow()->GetStatus());
  if (Row.Index == FCurrentRow) {
    const int X = (IndexColWidth - 4) / 2;
    const int Y = Top + (Height - 8) / 2;
    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Qt::black);
    const QPoint Triangle[3] = {QPoint(X, Y), QPoint(X + 4, Y + 4), QPoint(X, Y + 8)};
    Canvas.drawPolygon(Triangle, 3);
    Canvas.restore();
  }
}

// ---- events

void TGrid::resizeEvent(QResizeEvent* Event) {
  TMyScrollControl::resizeEvent(Event);
  UpdateColumns();
}

void TGrid::changeEvent(QEvent* Event) {
  TMyScrollControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    UpdateColumns();
    InvalidateRows();
  }
}

void TGrid::showEvent(QShowEvent* Event) {
  TMyScrollControl::showEvent(Event);
  UpdateColumns();
}

void TGrid::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Up: SetCurrentRow(FCurrentRow - 1); return;
    case Qt::Key_Down:
      if (FCurrentRow + 1 < GetRowCount()) SetCurrentRow(FCurrentRow + 1);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      if (FRows.empty()) return;
      const bool Up = Event->key() == Qt::Key_PageUp;
      const int N = Up ? GetPageUpSize(FCurrentRow) : GetPageDownSize(FCurrentRow);
      const int Step = N >= 2 ? N - 1 : 1;
      if (Up) {
        SetTopRow(FCurrentRow - Step);
        SetCurrentRow(std::max(FCurrentRow - Step, 0));
      } else {
        SetTopRow(FCurrentRow);
        SetCurrentRow(std::min(FCurrentRow + Step, GetRowCount() - 1));
      }
      return;
    }
    case Qt::Key_Left:
      if (FCurrentCol > 0) SetCurrentCol(FCurrentCol - 1);
      return;
    case Qt::Key_Right:
      if (FCurrentCol + 1 < GetColCount()) SetCurrentCol(FCurrentCol + 1);
      return;
    case Qt::Key_Home:
      if (Event->modifiers() & Qt::ControlModifier) SetCurrentRow(0);
      else SetCurrentCol(0);
      return;
    case Qt::Key_End:
      if (Event->modifiers() & Qt::ControlModifier) SetCurrentRow(std::max(0, GetRowCount() - 1));
      else SetCurrentCol(std::max(0, GetColCount() - 1));
      return;
    default: break;
  }
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (Col && Row) {
    int Key = Event->key() == Qt::Key_Space ? 32 : Event->key();
    Col->KeyDown(*Row, Key);
    if (Key == 0) {
      Row->ClearMeasure();
      update();
      return;
    }
  }
  TMyScrollControl::keyPressEvent(Event);
}

void TGrid::mousePressEvent(QMouseEvent* Event) {
  TMyScrollControl::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton || !FDocument) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  const int Header = GetHeaderHeight();
  int Col = -1;
  for (TGridCol* C : FVisible)
    if (P.x() >= ColScreenLeft(*C) && P.x() < ColScreenLeft(*C) + C->GetWidth()) Col = C->Index;
  if (P.y() < Header) {
    // The header cycles its sort order when the button is released over it.
    if (Col >= 0) {
      SetCurrentCol(Col);
      FVisible[static_cast<size_t>(Col)]->SetPressed(true);
    }
    return;
  }
  int Y = Header;
  for (int R = GetTopRow(); R < GetRowCount() && Y <= ClientHeight(); ++R) {
    const int H = GetRowHeight(FRows[static_cast<size_t>(R)]);
    if (P.y() >= Y && P.y() < Y + H) {
      if (Col >= 0) SetCurrentCol(Col);
      SetCurrentRow(R);
      return;
    }
    Y += H;
  }
}

void TGrid::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  for (TGridCol* Col : FVisible) {
    if (!Col->GetPressed()) continue;
    Col->SetPressed(false);
    const int Left = ColScreenLeft(*Col);
    if (P.y() >= 0 && P.y() < GetHeaderHeight() && P.x() >= Left && P.x() < Left + Col->GetWidth()) Col->CycleSort();
    return;
  }
}

void InstallTranslationColumns() {
  SetTranslationColFactory([](TLanguage& Language) -> std::unique_ptr<ITranslationCol> {
    auto Col = QlCreate<TTranslationCol>();
    Col->SetLanguage(&Language);
    return Col;
  });
}

}  // namespace ql
