/*
 * Holds typed values in a list and lets each one measure and paint itself in the list's language.
 * Heights are measured on first request and kept in FHeights, where -1 marks one not yet known; a
 * change of values, language, width or font forgets them. Adding values runs only the cheap
 * OnChange handler, so FieldsChanged has to follow to set the scroll range. TFieldDropList turns
 * the list into a pop-up whose owner passes it the keys through ListKey, and a choice or a cancel
 * ends in ItemChosen.
 */
#include "views/ui/field_controls.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/ui/qt_text.h"
#include "document/fields.h"
#include "document/typed_fields.h"
#include "document/ui/field_cells.h"

namespace ql {

// ---- TFieldButton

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
    // Centres a triangle 6 wide and 3 high: a button of 16 by 20 gives X 5 and Y 8. Shift moves
    // the picture by a pixel while the button is down.
    const int X = (width() - 6) / 2 + Shift, Y = (height() - 3) / 2 + Shift;
    const QPoint Triangle[3] = {QPoint(X, Y), QPoint(X + 6, Y), QPoint(X + 3, Y + 3)};
    Canvas.drawPolygon(Triangle, 3);
  } else {
    // Three squares of 2 pixels, 3 apart, make a picture 8 wide: in a button 16 wide they start at
    // 4, 7 and 10.
    const int X = (width() - 8) / 2 + Shift, Y = height() / 2 + Shift;
    for (int I = 0; I < 3; ++I) Canvas.fillRect(X + 3 * I, Y, 2, 2, Qt::black);
  }
}

// ---- TFieldListBox

TFieldListBox::TFieldListBox(QWidget* Parent) : TMyListControl(Parent), FFields(QlCreate<TFieldList>()) {
  MarginX = 3;
  MarginY = 1;
  // Cheap for each value added: heights are measured when asked.
  FFields->OnChange = [this](TQlObject*) {
    // An emptied vector no longer matches the number of values, which makes GetItemHeight fill it
    // with -1 again on the next request.
    FHeights.clear();
    if (FFields->GetCount() == 0) SetItemIndex(-1);
    update();
  };
}

// FHeights is declared after FFields and so destroyed before it; without this, a change reported
// while the values are freed would run a handler that uses it.
TFieldListBox::~TFieldListBox() { FFields->OnChange = nullptr; }

void TFieldListBox::FieldsChanged() {
  FHeights.assign(static_cast<size_t>(FFields->GetCount()), -1);
  if (FFields->GetCount() == 0) SetItemIndex(-1);
  UpdateScrollBars();
  update();
}

void TFieldListBox::Clear() {
  FFields->RemoveAll();
  FieldsChanged();
}

void TFieldListBox::SetLanguage(const TLanguage* Language) {
  if (Language == FLanguage) return;
  FLanguage = Language;
  FieldsChanged();
}

// Takes all N items to be as tall as the first: 5 items of 16 with a border of 1 give 82.
void TFieldListBox::SetVisibleItems(int N) { resize(width(), N * GetFirstItemHeight() + 2 * BorderWidth()); }

TField* TFieldListBox::GetSelectedField() const {
  const int Index = GetItemIndex();
  return Index >= 0 && Index < FFields->GetCount() ? FFields->GetField(Index) : nullptr;
}

void TFieldListBox::SelectField(const TField* Field) {
  int Found = 0;
  for (int I = 0; Field && I < FFields->GetCount(); ++I)
    if (FFields->GetField(I)->Equals(*Field)) {
      Found = I;
      break;
    }
  SetItemIndex(Found);
}

int TFieldListBox::GetItemCount() const { return FFields->GetCount(); }

QFont TFieldListBox::ItemFont(const TField& Field) const {
  QFont Font(font());
  if (dynamic_cast<const TFontNameField*>(&Field) && !Field.IsNull()) Font.setFamily(ToQString(Field.GetText()));
  return Font;
}

int TFieldListBox::GetItemHeight(int Index) const {
  if (Index < 0 || Index >= FFields->GetCount()) return 0;
  if (FHeights.size() != static_cast<size_t>(FFields->GetCount()))
    FHeights.assign(static_cast<size_t>(FFields->GetCount()), -1);
  int& Height = FHeights[static_cast<size_t>(Index)];
  if (Height < 0) {
    const TField& Field = *FFields->GetField(Index);
    // The painter is wanted only for its font and metrics, so an image of one pixel is enough.
    QImage Scratch(1, 1, QImage::Format_RGB32);
    QPainter Canvas(&Scratch);
    Canvas.setFont(ItemFont(Field));
    // At least 1 wide, since a very narrow list would otherwise give zero or a negative width to
    // wrap in.
    Height = MeasureField(Field, Canvas, std::max(1, ClientWidth() - 2 * MarginX), FLanguage, 0);
    // A value with nothing to show still gets a line to be chosen by.
    if (Height <= 0) Height = QFontMetrics(Canvas.font()).height();
  }
  return Height;
}

void TFieldListBox::DrawItem(QPainter& Canvas, int Index, int Left, int Top, int Width, int Height, bool Selected,
                             bool Active) {
  if (Index < 0 || Index >= FFields->GetCount()) return;
  const TField& Field = *FFields->GetField(Index);
  Canvas.setFont(ItemFont(Field));
  PaintField(Field, Canvas, Left, FLanguage, (Active ? cfFocused : 0) | (Selected ? cfSelected : 0), Height, Width, Top);
}

void TFieldListBox::resizeEvent(QResizeEvent* Event) {
  TMyListControl::resizeEvent(Event);
  // Wrapped values take another height at another width.
  FHeights.assign(FHeights.size(), -1);
}

void TFieldListBox::changeEvent(QEvent* Event) {
  TMyListControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FHeights.assign(FHeights.size(), -1);
}

// ---- TFieldDropList

TFieldDropList::TFieldDropList(QWidget* Parent) : TFieldListBox(Parent) {
  // A window of its own, so no parent clips it; never activated.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  SetBorderKind(1);
  hide();
}

void TFieldDropList::ListKey(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ItemChosen(true); return;
    case Qt::Key_Escape: ItemChosen(false); return;
    // Called by its qualified name: the virtual keyPressEvent leads back to ListKey and would
    // never end.
    default: TFieldListBox::keyPressEvent(Event);
  }
}

void TFieldDropList::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  const int Index = ItemAtY(Event->position().toPoint().y() - ClientRect().top());
  if (Index >= 0) SetItemIndex(Index);
}

void TFieldDropList::mouseReleaseEvent(QMouseEvent* Event) {
  // The press selects and the release accepts what is selected then. A release outside the client
  // chooses nothing.
  if (Event->button() == Qt::LeftButton && ClientRect().contains(Event->position().toPoint())) ItemChosen(true);
}

}  // namespace ql
