// Scrolling in abstract units: the first visible row and horizontal unit of a control, clamped
// against metrics its subclasses answer, and the state its scroll bars should show. Nothing here
// draws, so the arithmetic is tested without a display; the scroll control of the user interface
// derives from it and applies the results to its window.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ql {

enum class TScrollBarStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Scroll requests, as a scroll bar sends them.
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scThumbPosition, scThumbTrack, scTop,
                         scBottom, scEndScroll };

// What one scroll bar should show: range 0 to Max, a page and a position.
struct TScrollBarState {
  bool Visible = false;
  int32_t Max = 0;
  int32_t Page = 0;
  int32_t Position = 0;
  friend bool operator==(const TScrollBarState&, const TScrollBarState&) = default;
};

class TScrollArithmetic {
 public:
  TScrollArithmetic() = default;
  virtual ~TScrollArithmetic() = default;
  TScrollArithmetic(const TScrollArithmetic&) = delete;
  TScrollArithmetic& operator=(const TScrollArithmetic&) = delete;

  // Metrics, answered by subclasses; the base answers an empty content.
  virtual int32_t GetHorzRange() const { return 0; }
  virtual int32_t GetCurrentCol() const { return 0; }
  virtual int32_t GetHorzLineSize() const { return 1; }
  virtual int32_t GetHorzPageSize() const { return 1; }
  // Units that fit in a page ending at Col / starting at Col.
  virtual int32_t GetPageLeftSize(int32_t /*Col*/) const { return GetHorzPageSize(); }
  virtual int32_t GetPageRightSize(int32_t /*Col*/) const { return GetHorzPageSize(); }
  virtual int32_t GetVertRange() const { return 0; }
  virtual int32_t GetCurrentRow() const { return 0; }
  virtual int32_t GetVertLineSize() const { return 1; }
  virtual int32_t GetWheelLines() const { return 3; }
  virtual int32_t GetVertPageSize() const { return 1; }
  virtual int32_t GetPageUpSize(int32_t /*Row*/) const { return GetVertPageSize(); }
  virtual int32_t GetPageDownSize(int32_t /*Row*/) const { return GetVertPageSize(); }
  // Hooks.
  virtual void ScrollBarVisibilityChanged() {}
  virtual void ScrollPositionChanged() {}
  // Recomputes the bars and hands them to ApplyScrollBars (nothing while locked or not ready).
  virtual void UpdateScrollBars();

  int32_t GetLastCol() const { return GetHorzRange() - 1; }
  int32_t GetLastRow() const { return GetVertRange() - 1; }

  int32_t GetLeftCol() const { return FLeftCol; }
  int32_t GetTopRow() const { return FTopRow; }
  // Clamped to the last full page and then to 0; a change runs the hook, the bars and a repaint.
  void SetLeftCol(int32_t Value);
  void SetTopRow(int32_t Value);
  // Back to 0, 0 without hook, bars or repaint.
  void ResetScrollPosition() { FLeftCol = FTopRow = 0; }
  void ScrollToCurrentCol();
  void ScrollToCurrentRow();
  // After the client area changed size: the last page stays full.
  void Resized();

  // A scroll-bar request; Position is the thumb's (signed 16 bits, as the message carries it).
  void VertScroll(TScrollCode Code, int32_t Position = 0);
  void HorzScroll(TScrollCode Code, int32_t Position = 0);
  // One wheel notch; never more than a page.
  void WheelUp();
  void WheelDown();
  // The row the Page Up / Page Down key selects from Row: the other end of the page that ends /
  // starts at Row, so one row of the page stays in view; within 0 ... GetLastRow.
  int32_t PageUpRow(int32_t Row) const { return std::max(Row - GetPageUpSize(Row) + 1, 0); }
  int32_t PageDownRow(int32_t Row) const { return std::min(Row + GetPageDownSize(Row) - 1, GetLastRow()); }

  bool GetAutoHideScrollBars() const { return FAutoHideScrollBars; }
  void SetAutoHideScrollBars(bool Value);
  TScrollBarStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollBarStyle Value);
  bool GetScrollBarsLocked() const { return FScrollBarsLocked; }
  void LockScrollBars() { FScrollBarsLocked = true; }
  void UnlockScrollBars() { FScrollBarsLocked = false; }

  // What the bars should show now (hidden when the style does not permit them).
  TScrollBarState VertScrollBarState() const;
  TScrollBarState HorzScrollBarState() const;
  bool GetHorzScrollBarVisible() const { return FHorzScrollBarVisible; }
  bool GetVertScrollBarVisible() const { return FVertScrollBarVisible; }

 protected:
  // The window side: whether it can show bars now, showing them, repainting everything.
  virtual bool CanShowScrollBars() const { return true; }
  virtual void ApplyScrollBars(const TScrollBarState& /*Vert*/, const TScrollBarState& /*Horz*/) {}
  virtual void InvalidateAll() {}
  // Before the position moves to NewLeftCol / NewTopRow, and after it moved from OldLeftCol /
  // OldTopRow: what shows must follow (the base repaints everything; a control may move what
  // stays on the screen instead).
  virtual void PositionMoving(int32_t /*NewLeftCol*/, int32_t /*NewTopRow*/) {}
  virtual void PositionMoved(int32_t /*OldLeftCol*/, int32_t /*OldTopRow*/) { InvalidateAll(); }
  void SetHorzScrollBarVisible(bool Value);
  void SetVertScrollBarVisible(bool Value);

 private:
  void PositionChanged(int32_t OldLeftCol, int32_t OldTopRow);

  bool FAutoHideScrollBars = true;
  bool FScrollBarsLocked = false;
  TScrollBarStyle FScrollBars = TScrollBarStyle::ssNone;
  bool FHorzScrollBarVisible = false;
  bool FVertScrollBarVisible = false;
  int32_t FLeftCol = 0;
  int32_t FTopRow = 0;
};

}  // namespace ql
