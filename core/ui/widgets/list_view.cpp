/*
 * Draws and drives a list of object pointers in columns under a header of push buttons, asking
 * callbacks for cell text, pictures and colours while it paints. LayoutColumns turns column
 * weights into widths when the list is shown or resized; FTotalWeight at 0 is the shared sign that
 * the weights must be applied again. Painting and the mouse handlers work in client coordinates,
 * counted from ClientRect().topLeft(), and the handlers find their target with ColumnAt and RowAt.
 * Selection by mouse, keyboard or program goes through SetItemIndex, which scrolls, repaints and
 * then calls OnClick.
 */
#include "core/ui/widgets/list_view.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"

namespace ql {

// ---- TMyListColumn ------------------------------------------------------------------------------

void TMyListColumn::SetWidth(int Value) { FWidth = std::max(Value, 2 * TMyListView::GripWidth); }

void TMyListColumn::SetSortState(uint8_t Value) {
  if (Value == FSortState) return;
  // Every column is cleared first, so at most one carries a sort state.
  for (int I = 0; I < FView.GetColumnCount(); ++I) FView.GetColumn(I)->FSortState = 0;
  FSortState = Value;
  FView.update();
}

void TMyListColumn::SetPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  FView.update();
}

// Shows the split cursor on both sides of a border between two columns. The left edge of the first
// column and the right edge of the last are no such border. mousePressEvent relies on the same
// answer to start a resize.
Qt::CursorShape TMyListColumn::GetCursorAt(int X) const {
  if (X < FLeft + TMyListView::GripWidth && FIndex > 0) return Qt::SplitHCursor;
  if (X > GetRight() - TMyListView::GripWidth && FIndex < FView.GetColumnCount() - 1) return Qt::SplitHCursor;
  return Qt::ArrowCursor;
}

// ---- TMyListView --------------------------------------------------------------------------------

TMyListView::TMyListView(QWidget* Parent) : TMyScrollControl(Parent) {
  SetColor(clWhite);
  SetScrollBars(TScrollBarStyle::ssVertical);
  // Without tracking, moves arrive only while a button is held, and the cursor could not change
  // over a column border.
  setMouseTracking(true);
  ItemHeight = GetFontHeight();
}

// The shown menu goes first, while FItemMenu, from which it was made, still exists: members are
// destroyed after this body.
TMyListView::~TMyListView() { delete FShownMenu; }

TMyListColumn* TMyListView::AddColumn() {
  FColumns.push_back(std::make_unique<TMyListColumn>(*this, GetColumnCount()));
  // Makes the next LayoutColumns share the width out again, now with the new column's weight;
  // nothing is laid out here.
  FTotalWeight = 0;
  return FColumns.back().get();
}

int TMyListView::AddItem(TQlObject* Item) {
  FItems.push_back(Item);
  update();
  return GetItemCount() - 1;
}

// Drops the pointers without deleting the objects. The index is reset directly, so OnClick is not
// called.
void TMyListView::ClearItems() {
  FItems.clear();
  FItemIndex = -1;
  update();
}

void TMyListView::SelectItem(TQlObject* Item) {
  const auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) SetItemIndex(static_cast<int>(It - FItems.begin()));
}

// An index of -1 clears the selection; one out of range or equal to the current one is ignored, so
// OnClick reports changes only. It is called last, when the handler can already read the new
// selection.
void TMyListView::SetItemIndex(int Index) {
  if (Index >= GetItemCount() || Index < -1 || Index == FItemIndex) return;
  FItemIndex = Index;
  ScrollToCurrentRow();
  update();
  if (OnClick) OnClick();
}

// Counts the whole rows that fit below the header, 0 when the header leaves no room. The cast is
// needed because the height methods are called on a non-const object.
int32_t TMyListView::GetVertPageSize() const {
  auto* Self = const_cast<TMyListView*>(this);
  const int Room = ClientHeight() - Self->HeaderHeight();
  return Room <= 0 ? 0 : Room / Self->RowHeight();
}

// Shares the client width by weight only while FTotalWeight is 0; otherwise the widths stay, as
// during a border drag, and just the positions are worked out again. With 100 pixels and three
// weights of 1, each column first gets 33.
void TMyListView::LayoutColumns() {
  const int ClientW = ClientWidth();
  if (ClientW > 0 && FTotalWeight == 0) {
    for (const auto& Column : FColumns) FTotalWeight += Column->Weight;
    // Rounded to the nearest pixel, halves to even.
    if (FTotalWeight > 0)
      for (const auto& Column : FColumns)
        Column->SetWidth(static_cast<int>(std::nearbyint(static_cast<double>(ClientW) / FTotalWeight * Column->Weight)));
  }
  int Left = 0;
  for (const auto& Column : FColumns) {
    Column->FLeft = Left;
    Left += Column->FWidth;
  }
  // The last column takes what is left, including rounding remainders: in the example it starts at
  // 66 and becomes 34 wide. SetWidth still keeps its minimum when little or nothing is left.
  if (!FColumns.empty()) FColumns.back()->SetWidth(ClientW - FColumns.back()->FLeft);
  update();
}

void TMyListView::resizeEvent(QResizeEvent* Event) {
  TMyScrollControl::resizeEvent(Event);
  // A new size applies the weights again, which replaces widths set by dragging.
  FTotalWeight = 0;
  LayoutColumns();
}

void TMyListView::showEvent(QShowEvent* Event) {
  TMyScrollControl::showEvent(Event);
  if (ItemHeight == 0) ItemHeight = GetFontHeight();
  LayoutColumns();
}

QString TMyListView::FitText(const QFontMetrics& Metrics, const QString& Text, int Width) {
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  const QString Dots = QStringLiteral("...");
  // The longest prefix that fits with the dots behind it. Widths grow with the prefix, so a binary
  // search measures log n prefixes instead of every one.
  qsizetype Fits = 0, TooLong = Text.size();
  // Fits is a length that fits, or 0, and TooLong one that does not. With 10 characters of 6
  // pixels, dots of 6 in all and a width of 40, Middle runs 5 (36, fits), 7 (48) and 6 (42),
  // leaving 5.
  while (TooLong - Fits > 1) {
    const qsizetype Middle = Fits + (TooLong - Fits) / 2;
    if (Metrics.horizontalAdvance(Text.left(Middle) + Dots) <= Width)
      Fits = Middle;
    else
      TooLong = Middle;
  }
  // A character is never cut in half.
  if (Fits > 0 && Text[Fits - 1].isHighSurrogate()) --Fits;
  // The empty prefix is never measured, so a cell too narrow even for the dots still gets them.
  return Text.left(Fits) + Dots;
}

void TMyListView::DrawCellText(QPainter& Canvas, int X, int Y, int Width, const WideString& Text) {
  const QFontMetrics Metrics(Canvas.font());
  const QString Fitted = FitText(Metrics, ToQString(Text), Width - 2 * Margin);
  const int TextHeight = Metrics.height();
  // drawText takes the baseline, hence the ascent: with a row of 20, a text height of 14 and an
  // ascent of 11 it lies 3 + 11 = 14 below Y.
  Canvas.drawText(QPoint(X + Margin, Y + (RowHeight() - TextHeight) / 2 + Metrics.ascent()), Fitted);
}

void TMyListView::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  const QRect Client = ClientRect();
  Canvas.fillRect(Client, ToQColor(GetColor()));
  Canvas.save();
  Canvas.setClipRect(Client);
  // Moved only after the clip is set, since Client is in widget coordinates; from here on 0, 0 is
  // the client corner.
  Canvas.translate(Client.topLeft());
  Canvas.setFont(font());
  const int Header = HeaderHeight(), RowH = RowHeight(), Width = Client.width();
  // The header: a push button per column.
  for (const auto& Column : FColumns) {
    const int Shift = Column->FPressed ? 1 : 0;
    DrawButtonFrame(Canvas, Column->FLeft, 0, Column->FWidth, Header,
                    DFCS_BUTTONPUSH | (Column->FPressed ? DFCS_PUSHED : 0));
    SetCanvasFontColor(Canvas, clBlack);
    DrawCellText(Canvas, Column->FLeft + Shift, Shift, Column->FWidth, Column->Caption);
  }
  const bool Active = GetHasFocus();
  // Runs until a row would start below the client area, so a last row that is only partly visible
  // is painted too.
  for (int Row = GetTopRow(), Top = Header; Row < GetItemCount() && Top < Client.height(); ++Row, Top += RowH) {
    TQlObject* Item = FItems[static_cast<size_t>(Row)];
    const bool Selected = Row == FItemIndex;
    SetCanvasFontColor(Canvas, clWindowText);
    if (Selected) DrawSelectionRect(Canvas, 0, Top, Width, RowH, Active);
    for (const auto& Column : FColumns) {
      int X = Column->FLeft;
      if (OnImage) {
        QImage Image;
        OnImage(Column->FIndex, Row, Item, Image);
        if (!Image.isNull()) Canvas.drawImage(X + Margin, Top + (RowH - Image.height()) / 2, Image);
      }
      // Called once per row, before the first column's text, with a rectangle reaching to the
      // right edge; the cells that follow draw over it.
      if (Column->FIndex == 0 && OnPaint) OnPaint(0, Row, Item, Canvas, QRect(X, Top, Width - X, RowH));
      // The room is kept even when OnImage gave no picture, so the texts of a column line up.
      if (Column->ImageWidth > 0) X += Column->ImageWidth + Margin;
      WideString Text;
      if (OnText) OnText(Column->FIndex, Row, Item, Text);
      QFont Font = font();
      // Font and colour are set afresh for each cell, so what OnCanvas changes does not carry over
      // to the next.
      Canvas.setFont(Font);
      SetCanvasFontColor(Canvas, clWindowText);
      if (OnCanvas) OnCanvas(Column->FIndex, Row, Item, Canvas);
      // Comes after OnCanvas so that the selection colours win over the handler's on a selected
      // row.
      if (Selected) SetSelectionColors(Canvas, Active);
      DrawCellText(Canvas, X, Top, Column->GetRight() - X, Text);
    }
    if (Selected && Active) DrawFocusRectangle(Canvas, 0, Top, Width, RowH);
  }
  // Takes back the clip and the shift before the border is painted.
  Canvas.restore();
  PaintBorder(Canvas);
}

TMyListColumn* TMyListView::ColumnAt(int X) const {
  for (const auto& Column : FColumns)
    if (X >= Column->FLeft && X < Column->GetRight()) return Column.get();
  return nullptr;
}

// Gives -1 for the header and for the space below the last item. With a header of 20, rows of 16
// and top row 5, Y = 52 gives 5 + 32 / 16 = 7.
int TMyListView::RowAt(int Y) {
  if (Y < HeaderHeight()) return -1;
  const int Row = GetTopRow() + (Y - HeaderHeight()) / RowHeight();
  return Row < GetItemCount() ? Row : -1;
}

void TMyListView::mousePressEvent(QMouseEvent* Event) {
  TMyScrollControl::mousePressEvent(Event);
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (OnMouseDown) OnMouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
  if (Event->button() == Qt::LeftButton && P.y() >= 0 && P.y() < HeaderHeight()) {
    if (TMyListColumn* Column = ColumnAt(P.x())) {
      // The step to the column before cannot leave the list: the first column has no left grip,
      // and the minimum width of two grips keeps its right one clear of that zone.
      if (Column->GetCursorAt(P.x()) == Qt::SplitHCursor) {
        // Near its left edge the border belongs to the column before.
        FResizingColumn = P.x() < Column->FLeft + GripWidth ? GetColumn(Column->FIndex - 1) : Column;
        // Remembers how far from the border the press was, so the border does not jump. Pressed at
        // 97 with the edge at 100, the offset is -3, and a move to 117 puts the edge at 120.
        FResizeOffset = P.x() - FResizingColumn->GetRight();
      } else {
        FPressedColumn = Column;
        Column->SetPressed(true);
      }
    }
  }
  // Any button selects the row, so a right click has its row selected before the release opens the
  // menu. A press on the header or below the items keeps the selection.
  const int Row = RowAt(P.y());
  if (Row >= 0) SetItemIndex(Row);
}

void TMyListView::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt sends the second press of a double click as this event instead of a press, so the press is
  // handled here as well; otherwise quick header clicks would be lost.
  mousePressEvent(Event);
  if (OnDblClick) OnDblClick();
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (Event->button() == Qt::LeftButton && RowAt(P.y()) >= 0 && OnItemEdit) OnItemEdit(GetSelected());
}

void TMyListView::mouseMoveEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseMoveEvent(Event);
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (OnMouseMove) OnMouseMove(Event->modifiers(), P.x(), P.y());
  if (Event->buttons() & Qt::LeftButton) {
    if (FResizingColumn) {
      FResizingColumn->SetWidth(P.x() - FResizingColumn->FLeft - FResizeOffset);
      LayoutColumns();
    } else if (FPressedColumn) {
      // The button pops up while the pointer is off its header and goes down again when it
      // returns.
      FPressedColumn->SetPressed(ColumnAt(P.x()) == FPressedColumn && P.y() >= 0 && P.y() < HeaderHeight());
    }
    return;
  }
  Qt::CursorShape Shape = Qt::ArrowCursor;
  if (P.y() >= 0 && P.y() < HeaderHeight())
    if (const TMyListColumn* Column = ColumnAt(P.x())) Shape = Column->GetCursorAt(P.x());
  setCursor(Shape);
}

void TMyListView::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (OnMouseUp) OnMouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
  if (Event->button() == Qt::LeftButton) {
    if (FResizingColumn) {
      FResizingColumn = nullptr;
    } else if (FPressedColumn && ColumnAt(P.x()) == FPressedColumn && P.y() >= 0 && P.y() < HeaderHeight()) {
      FPressedColumn->SetPressed(false);
      if (CanSort) FPressedColumn->CycleSort();
    } else if (FPressedColumn) {
      FPressedColumn->SetPressed(false);
    }
  } else if (Event->button() == Qt::RightButton && RowAt(P.y()) >= 0) {
    ShowItemMenu(P.x(), P.y());
  }
}

void TMyListView::ShowItemMenu(int X, int Y) {
  if (!OnItemMenu) return;
  // The old menu must go before FItemMenu, its source, is replaced below. Both are members, so
  // they live on after this call returns.
  delete FShownMenu;
  FShownMenu = nullptr;
  FItemMenu = std::make_unique<TQlPopupMenu>();
  OnItemMenu(GetSelected(), *FItemMenu);
  const QPoint At = ClientRect().topLeft() + QPoint(X, Y);
  FShownMenu = PopupAt(*FItemMenu, this, At.x(), At.y());
}

void TMyListView::keyReleaseEvent(QKeyEvent* Event) {
  TMyScrollControl::keyReleaseEvent(Event);
  int Key = Event->key();
  if (OnKeyUp) OnKeyUp(Key, Event->modifiers());
}

void TMyListView::keyPressEvent(QKeyEvent* Event) {
  TMyScrollControl::keyPressEvent(Event);
  int Key = Event->key();
  if (OnKeyDown) OnKeyDown(Key, Event->modifiers());
  // A key that is 0 after OnKeyDown goes no further, neither to OnKeyPress nor to the navigation
  // below; a character that is 0 after OnKeyPress ends it likewise.
  if (Key == 0) return;
  if (OnKeyPress && Event->text().size() == 1) {
    char16_t Char = Event->text()[0].unicode();
    OnKeyPress(Char);
    if (Char == 0) return;
  }
  // This is -1 for an empty list, where Down does nothing and SetItemIndex ignores Home and End.
  // With items but no selection, Down goes from -1 to row 0.
  const int Last = GetItemCount() - 1;
  switch (Key) {
    case Qt::Key_PageUp: SetItemIndex(PageUpRow(FItemIndex)); break;
    case Qt::Key_PageDown: SetItemIndex(PageDownRow(FItemIndex)); break;
    case Qt::Key_Home: SetItemIndex(0); break;
    case Qt::Key_End: SetItemIndex(Last); break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (FItemIndex < Last) SetItemIndex(FItemIndex + 1);
      break;
    case Qt::Key_Delete:
      // The item is not removed here; that is left to the handler.
      if (FItemIndex >= 0 && OnItemDelete) OnItemDelete(GetSelected());
      break;
    // Keys not handled here return before accept, so the event stays as the base class and the
    // handlers left it.
    default: return;
  }
  Event->accept();
}

}  // namespace ql
