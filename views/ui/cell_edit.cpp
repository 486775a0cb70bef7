#include "views/ui/cell_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "core/ui/qt_text.h"
#include "platform/system_settings.h"
#include "views/ui/grid.h"

namespace ql {

TCellEdit::TCellEdit(TGrid& Grid) : TWideEdit(&Grid), FGrid(Grid) {
  hide();
  SetBorderStyle(TBorderStyle::bsNone);
  SetAutoKeyboard(true);
  SetAutoIme(true);
  SetColor(clInfoBk);
  SetWantReturns(true);
  SetWantTabs(false);
  setFocusPolicy(Qt::ClickFocus);
}

bool TCellEdit::Accepts(char16_t C) const {
  if (C == u'\b' || Filter == TCellFilter::cfAny) return true;
  if (C == u'+' || C == u'-' || (C >= u'0' && C <= u'9')) return true;
  return Filter == TCellFilter::cfReal && C == SystemSettings().DecimalSeparator;
}

void TCellEdit::Change() {
  TWideEdit::Change();
  if (isVisible()) FGrid.EditorChanged(GetText());
}

bool TCellEdit::EndsEdit(const QKeyEvent& Event) const {
  const bool Ctrl = Event.modifiers() & Qt::ControlModifier;
  const bool NoSelection = !HasSelection();
  const int32_t Lines = Area().LineCount();
  switch (Event.key()) {
    case Qt::Key_Left: return GetCaretPos() == 0 && NoSelection;
    case Qt::Key_Right: return GetCaretPos() >= static_cast<int32_t>(GetText().size()) && NoSelection;
    case Qt::Key_Up: return Ctrl || (GetCaretLine() <= 0 && NoSelection);
    case Qt::Key_Down: return Ctrl || (GetCaretLine() >= Lines - 1 && NoSelection);
    default: return false;
  }
}

void TCellEdit::keyPressEvent(QKeyEvent* Event) {
  const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
  switch (Event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (GetWantTabs() || Ctrl) break;
      FGrid.RunCommand([&] {
        FGrid.EndEdit(true);
        FGrid.GridKey(Event->key(), Event->modifiers());
      });
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (GetWantReturns() || Ctrl) break;
      FGrid.RunCommand([&] {
        FGrid.EndEdit(true);
        FGrid.GridKey(Qt::Key_Down, Qt::NoModifier);
      });
      return;
    case Qt::Key_Escape: FGrid.CancelEdit(true); return;
    default:
      if (EndsEdit(*Event)) {
        FGrid.RunCommand([&] {
          FGrid.EndEdit(true);
          FGrid.GridKey(Event->key(), Event->modifiers() & ~Qt::ControlModifier);
        });
        return;
      }
  }
  const QString Text = Event->text();
  if (!Ctrl && Text.size() == 1 && Text[0].unicode() >= 32 && !Accepts(Text[0].unicode())) {
    if (OnBeep) OnBeep();
    else QApplication::beep();
    return;
  }
  TWideEdit::keyPressEvent(Event);
}

void TCellEdit::focusOutEvent(QFocusEvent* Event) {
  TWideEdit::focusOutEvent(Event);
  // A pop-up of our own (the context menu) takes the focus for a moment only.
  if (Event->reason() == Qt::PopupFocusReason) return;
  if (FGrid.IsEditing()) FGrid.RunCommand([this] { FGrid.FinishEdit(true); });
}

TFieldButton::TFieldButton(QWidget* Parent) : QToolButton(Parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(false);
}

void TFieldButton::paintEvent(QPaintEvent* Event) {
  QToolButton::paintEvent(Event);
  QPainter Canvas(this);
  Canvas.setPen(Qt::black);
  Canvas.setBrush(Qt::black);
  const int Shift = isDown() ? 1 : 0;
  if (Kind == 1) {
    const int X = (width() - 6) / 2 + Shift, Y = (height() - 3) / 2 + Shift;
    const QPoint Triangle[3] = {QPoint(X, Y), QPoint(X + 6, Y), QPoint(X + 3, Y + 3)};
    Canvas.drawPolygon(Triangle, 3);
  } else {
    const int X = (width() - 8) / 2 + Shift, Y = height() / 2 + Shift;
    for (int I = 0; I < 3; ++I) Canvas.fillRect(X + 3 * I, Y, 2, 2, Qt::black);
  }
}

TCellButton::TCellButton(TGrid& Grid) : TFieldButton(&Grid), FGrid(Grid) {
  hide();
  connect(this, &QToolButton::clicked, this, [this] {
    FGrid.RunCommand([this] {
      if (Kind != 1) FGrid.EditCellDialog();
      else if (FGrid.IsDropListOpen()) FGrid.CloseDropList(false);
      else FGrid.OpenDropList();
    });
    FGrid.setFocus();
  });
}

TCellList::TCellList(TGrid& Grid) : QListWidget(&Grid), FGrid(Grid), FFields(QlCreate<TFieldList>()) {
  hide();
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::Box);
  // The list is as wide as its column: a longer value is cut, never given a bar over the last item.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TCellList::Fill(const TField* Field) {
  clear();
  int Selected = 0;
  for (int I = 0; I < FFields->GetCount(); ++I) {
    const TField* Item = FFields->GetField(I);
    addItem(ToQString(Item->GetDisplayText()));
    if (Field && Selected == 0 && Item->Equals(*Field)) Selected = I;
  }
  setCurrentRow(FFields->GetCount() > 0 ? Selected : -1);
}

TField* TCellList::GetSelectedField() const {
  const int Row = currentRow();
  return Row >= 0 && Row < FFields->GetCount() ? FFields->GetField(Row) : nullptr;
}

void TCellList::ListKey(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: FGrid.RunCommand([this] { FGrid.CloseDropList(true); }); return;
    case Qt::Key_Escape: FGrid.CloseDropList(false); return;
    default: QListWidget::keyPressEvent(Event);
  }
}

void TCellList::mouseReleaseEvent(QMouseEvent* Event) {
  QListWidget::mouseReleaseEvent(Event);
  if (currentRow() >= 0) FGrid.RunCommand([this] { FGrid.CloseDropList(true); });
}

}  // namespace ql
