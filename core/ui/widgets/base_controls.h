// The base of every control the system draws itself: a windowed control that does not erase its
// background, a painted control with a cached line height, a control that takes the focus and
// draws a border, and a control that scrolls its content in abstract units (rows, and columns or
// pixels) with its own scroll bars kept in step with the metrics its subclasses answer.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/colors.h"
#include "core/scroll_arithmetic.h"

class QScrollBar;

namespace ql {

class TMyWinControl : public QWidget {
 public:
  explicit TMyWinControl(QWidget* Parent = nullptr);
  bool GetEraseBackground() const { return FEraseBackground; }
  void SetEraseBackground(bool Value);

 private:
  bool FEraseBackground = false;
};

class TMyCustomControl : public QWidget {
 public:
  explicit TMyCustomControl(QWidget* Parent = nullptr);

  // Painted controls that fill every pixel switch erasing off.
  bool GetEraseBackground() const { return FEraseBackground; }
  void SetEraseBackground(bool Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);

  // The height of one text line in the control's font; measured when first asked and after every
  // font change.
  int32_t GetFontHeight();
  virtual void UpdateFontHeight();

  void InvalidateArea(const QRect& Rect) { update(Rect); }
  void InvalidateBounds(int Left, int Top, int Width, int Height) { update(QRect(Left, Top, Width, Height)); }

 protected:
  void changeEvent(QEvent* Event) override;
  int32_t FFontHeight = 0;

 private:
  void ApplyBackground();
  bool FEraseBackground = true;
  TColor FColor = clBtnFace;
};

class TMyFocusControl : public TMyCustomControl {
 public:
  explicit TMyFocusControl(QWidget* Parent = nullptr);

  // 0 none, 1 single line, 2 static edge, 3 sunken client edge.
  uint8_t GetBorderKind() const { return FBorderKind; }
  void SetBorderKind(uint8_t Value);
  bool GetHasFocus() const { return FHasFocus; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  int BorderWidth() const;
  // The rectangle inside the border.
  QRect BorderedRect() const;

 protected:
  bool event(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  // After the border changed: the client area did.
  virtual void BorderChanged() {}
  // The focus came or went: what shows it is repainted (the base: everything).
  virtual void FocusChanged() { update(); }
  // Draws the border; subclasses call it last in their paint event.
  void PaintBorder(QPainter& Canvas);

 private:
  uint8_t FBorderKind = 3;
  bool FHasFocus = false;
  bool FWantTabs = false;
};

class TMyScrollControl : public TMyFocusControl, public TScrollArithmetic {
 public:
  explicit TMyScrollControl(QWidget* Parent = nullptr);
  ~TMyScrollControl() override;

  // The area that shows the content: inside the border and beside the visible bars.
  QRect ClientRect() const;
  int ClientWidth() const { return ClientRect().width(); }
  int ClientHeight() const { return ClientRect().height(); }

  QScrollBar* VertScrollBar() const { return FVertBar; }
  QScrollBar* HorzScrollBar() const { return FHorzBar; }

  // Fired for each wheel notch before the control scrolls.
  std::function<void()> OnMouseWheelUp, OnMouseWheelDown;

 protected:
  void ApplyScrollBars(const TScrollBarState& Vert, const TScrollBarState& Horz) override;
  void InvalidateAll() override { update(); }
  // Not before the window exists (nor while subclasses are still being constructed).
  bool CanShowScrollBars() const override { return testAttribute(Qt::WA_WState_Created); }
  void BorderChanged() override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void LayoutScrollBars();
  void BarAction(QScrollBar* Bar, bool Vertical, int Action);

  QScrollBar* FVertBar;  // children
  QScrollBar* FHorzBar;
  bool FApplying = false;
  int FWheelRest = 0;  // wheel eighths of a degree not yet a notch
};

}  // namespace ql
