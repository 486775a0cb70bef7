/*
 * Implements the shared behaviour of self-drawn controls in layers: background erasing and colour,
 * cached line height, focus and border, then scrolling. Border width feeds the client rectangle,
 * and the scroll bars are placed from that same inner rectangle, so a change of border or size
 * lays the bars out again. Scrolling runs both ways: ApplyScrollBars pushes computed state into
 * the Qt bars, while BarAction turns what the user does on a bar into scroll codes and then sets
 * the bar to the position the control reached. Line height and scroll bars depend on the native
 * window existing, so showEvent brings both up to date.
 */
#include "core/ui/widgets/base_controls.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethod>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"

namespace ql {

// ---- TMyWinControl ------------------------------------------------------------------------------

TMyWinControl::TMyWinControl(QWidget* Parent) : QWidget(Parent) { SetEraseBackground(false); }

void TMyWinControl::SetEraseBackground(bool Value) {
  FEraseBackground = Value;
  // The attribute promises Qt that painting covers every pixel, so Qt does not clear the area
  // first. It must stay the opposite of the automatic fill below.
  setAttribute(Qt::WA_OpaquePaintEvent, !Value);
  setAutoFillBackground(Value);
}

// ---- TMyCustomControl ---------------------------------------------------------------------------

TMyCustomControl::TMyCustomControl(QWidget* Parent) : QWidget(Parent) { ApplyBackground(); }

void TMyCustomControl::ApplyBackground() {
  setAttribute(Qt::WA_OpaquePaintEvent, !FEraseBackground);
  setAutoFillBackground(FEraseBackground);
  QPalette Palette = palette();
  Palette.setColor(QPalette::Window, ToQColor(FColor));
  Palette.setColor(QPalette::Base, ToQColor(FColor));
  setPalette(Palette);
}

void TMyCustomControl::SetEraseBackground(bool Value) {
  FEraseBackground = Value;
  ApplyBackground();
}

void TMyCustomControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  ApplyBackground();
  update();
}

int32_t TMyCustomControl::GetFontHeight() {
  // Zero means not yet measured, so a call made before the window exists returns 0 and a later one
  // tries again.
  if (FFontHeight == 0) UpdateFontHeight();
  return FFontHeight;
}

// The height DrawText gives a "0" in the control's font, once the window exists: before it the
// cache stays 0, as callers that size themselves at creation expect.
void TMyCustomControl::UpdateFontHeight() {
  if (!testAttribute(Qt::WA_WState_Created)) return;
  FFontHeight = QFontMetrics(font()).height();
}

void TMyCustomControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // UpdateFontHeight is virtual, so a subclass that overrides it also hears of font changes here.
  if (Event->type() == QEvent::FontChange) UpdateFontHeight();
}

// ---- TMyFocusControl ----------------------------------------------------------------------------

TMyFocusControl::TMyFocusControl(QWidget* Parent) : TMyCustomControl(Parent) {
  SetColor(clWindow);
  // Tab reaches it; the mouse gives it the focus only with the left or right button (below).
  setFocusPolicy(Qt::TabFocus);
}

void TMyFocusControl::SetBorderKind(uint8_t Value) {
  if (Value == FBorderKind) return;
  FBorderKind = Value;
  BorderChanged();
  update();
}

// Must agree with the number of nested frames PaintBorder draws for each kind.
int TMyFocusControl::BorderWidth() const { return FBorderKind == 3 ? 2 : FBorderKind == 1 || FBorderKind == 2 ? 1 : 0; }

QRect TMyFocusControl::BorderedRect() const {
  const int B = BorderWidth();
  // Kind 3 in a control of 100 by 50 leaves 96 by 46.
  return rect().adjusted(B, B, -B, -B);
}

void TMyFocusControl::PaintBorder(QPainter& Canvas) {
  const QRect R = rect();
  if (R.width() <= 0 || R.height() <= 0) return;
  // Sunken: the dark colour on the left and top.
  auto Frame = [&](const QRect& Box, TColor Light, TColor Dark) {
    DrawFrameEdges(Canvas, Box.left(), Box.top(), Box.width(), Box.height(), Dark, Light);
  };
  switch (FBorderKind) {
    case 1: Frame(R, clWindowFrame, clWindowFrame); break;
    case 2: Frame(R, clBtnHighlight, clBtnShadow); break;
    case 3:
      Frame(R, clBtnHighlight, clBtnShadow);
      // The second frame lies one pixel inside the first, which makes up the width of 2 that
      // BorderWidth reports.
      Frame(R.adjusted(1, 1, -1, -1), clBtnFace, cl3DDkShadow);
      break;
    default: break;
  }
}

bool TMyFocusControl::event(QEvent* Event) {
  // With WantTabs, Tab is a key of the control, not a move of the focus.
  if (FWantTabs && Event->type() == QEvent::KeyPress) {
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab) {
      // Called directly because QWidget's own event handling would try Tab as a focus move first.
      keyPressEvent(Key);
      Key->accept();  // never passed on to the parent, which would move the focus
      return true;
    }
  }
  return TMyCustomControl::event(Event);
}

// Qt's own focus handlers repaint the whole control: FocusChanged repaints what shows the focus.
void TMyFocusControl::focusInEvent(QFocusEvent* /*Event*/) {
  // Set before FocusChanged so that an override asking GetHasFocus sees the new state.
  FHasFocus = true;
  FocusChanged();  // selection colours follow the focus
}

void TMyFocusControl::focusOutEvent(QFocusEvent* /*Event*/) {
  // What Qt's handler does besides repainting: a software keyboard shown for the control goes.
  if (qApp->autoSipEnabled() && testAttribute(Qt::WA_InputMethodEnabled)) QGuiApplication::inputMethod()->hide();
  FHasFocus = false;
  FocusChanged();
}

void TMyFocusControl::mousePressEvent(QMouseEvent* Event) {
  TMyCustomControl::mousePressEvent(Event);
  if (isVisible() && (Event->button() == Qt::LeftButton || Event->button() == Qt::RightButton))
    setFocus(Qt::MouseFocusReason);
}

// ---- TMyScrollControl ---------------------------------------------------------------------------

TMyScrollControl::TMyScrollControl(QWidget* Parent)
    : TMyFocusControl(Parent), FVertBar(new QScrollBar(Qt::Vertical, this)), FHorzBar(new QScrollBar(Qt::Horizontal, this)) {
  // Explicitly hidden children do not appear when the parent is shown; LayoutScrollBars decides
  // when they do.
  FVertBar->hide();
  FHorzBar->hide();
  // Using a bar must not take the focus away from the control.
  FVertBar->setFocusPolicy(Qt::NoFocus);
  FHorzBar->setFocusPolicy(Qt::NoFocus);
  // Qt emits this signal after moving the slider position but before adopting it as the value,
  // which gives BarAction the chance to correct it.
  connect(FVertBar, &QAbstractSlider::actionTriggered, this, [this](int Action) { BarAction(FVertBar, true, Action); });
  connect(FHorzBar, &QAbstractSlider::actionTriggered, this, [this](int Action) { BarAction(FHorzBar, false, Action); });
}

// The bars are children of this widget, so Qt deletes them with it.
TMyScrollControl::~TMyScrollControl() = default;

QRect TMyScrollControl::ClientRect() const {
  QRect R = BorderedRect();
  // Uses the size hint, as LayoutScrollBars does, so the result does not depend on the bars having
  // been placed already.
  if (GetVertScrollBarVisible()) R.setRight(R.right() - FVertBar->sizeHint().width());
  if (GetHorzScrollBarVisible()) R.setBottom(R.bottom() - FHorzBar->sizeHint().height());
  return R;
}

void TMyScrollControl::LayoutScrollBars() {
  const QRect Inner = BorderedRect();
  const int VW = FVertBar->sizeHint().width(), HH = FHorzBar->sizeHint().height();
  const bool V = GetVertScrollBarVisible(), H = GetHorzScrollBarVisible();
  // QRect's right edge is the last pixel inside, hence the + 1: with edges 0 to 99 and a bar 16
  // wide, the bar starts at 84 and the client area ends at 83. When both bars show, each stops
  // short of the shared corner.
  FVertBar->setGeometry(Inner.right() - VW + 1, Inner.top(), VW, Inner.height() - (H ? HH : 0));
  FHorzBar->setGeometry(Inner.left(), Inner.bottom() - HH + 1, Inner.width() - (V ? VW : 0), HH);
  FVertBar->setVisible(V);
  FHorzBar->setVisible(H);
}

void TMyScrollControl::ApplyScrollBars(const TScrollBarState& Vert, const TScrollBarState& Horz) {
  // While this is set BarAction returns at once, so changes made here cannot come back as scroll
  // requests.
  FApplying = true;
  // A bar whose content fits is disabled rather than removed.
  auto Apply = [](QScrollBar* Bar, const TScrollBarState& State) {
    if (!State.Visible) return;
    // State.Max is the last position of the content, not a count: with Max 99 and Page 10 the bar
    // runs from 0 to 90, and at 90 the last page shows 90 to 99.
    const int Max = std::max(0, State.Max - State.Page + 1);
    Bar->setRange(0, Max);
    Bar->setPageStep(std::max(1, State.Page));
    // Comes after setRange because Qt clamps the value to the range in force.
    Bar->setValue(State.Position);
    // With Max 9 and Page 10 everything fits and the bar is disabled; with Max 10 one step remains
    // and it is enabled.
    Bar->setEnabled(State.Max >= 0 && State.Page <= State.Max);
  };
  Apply(FVertBar, Vert);
  Apply(FHorzBar, Horz);
  LayoutScrollBars();
  FApplying = false;
}

void TMyScrollControl::BarAction(QScrollBar* Bar, bool Vertical, int Action) {
  if (FApplying) return;
  // Also the code sent for an action the switch does not list.
  TScrollCode Code = TScrollCode::scEndScroll;
  switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: Code = TScrollCode::scLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: Code = TScrollCode::scLineDown; break;
    case QAbstractSlider::SliderPageStepSub: Code = TScrollCode::scPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: Code = TScrollCode::scPageDown; break;
    case QAbstractSlider::SliderToMinimum: Code = TScrollCode::scTop; break;
    case QAbstractSlider::SliderToMaximum: Code = TScrollCode::scBottom; break;
    case QAbstractSlider::SliderMove: Code = TScrollCode::scThumbTrack; break;
    default: break;
  }
  if (Vertical)
    VertScroll(Code, Bar->sliderPosition());
  else
    HorzScroll(Code, Bar->sliderPosition());
  // The bar shows where the control went, not where Qt would have gone.
  Bar->setSliderPosition(Vertical ? GetTopRow() : GetLeftCol());
}

void TMyScrollControl::BorderChanged() {
  UpdateScrollBars();
  LayoutScrollBars();
}

void TMyScrollControl::resizeEvent(QResizeEvent* Event) {
  TMyFocusControl::resizeEvent(Event);
  // Runs before the layout, which reads the visibility of the bars and must see it for the new
  // size.
  Resized();
  LayoutScrollBars();
}

void TMyScrollControl::showEvent(QShowEvent* Event) {
  TMyFocusControl::showEvent(Event);
  // The window exists by now, so the height can be measured; this precedes the bar update so that
  // metrics resting on it find it ready.
  UpdateFontHeight();
  UpdateScrollBars();
}

void TMyScrollControl::wheelEvent(QWheelEvent* Event) {
  // Always handled: the wheel never reaches the parent.
  Event->accept();
  // Sums small movements until they make a notch of 120: three events of 50 give 150, which
  // scrolls once and keeps 30 for the next event.
  FWheelRest += Event->angleDelta().y();
  while (FWheelRest >= 120) {
    FWheelRest -= 120;
    if (OnMouseWheelUp) OnMouseWheelUp();
    WheelUp();
  }
  while (FWheelRest <= -120) {
    FWheelRest += 120;
    if (OnMouseWheelDown) OnMouseWheelDown();
    WheelDown();
  }
}

}  // namespace ql
