/*
 * Keeps the first visible column and row of a scrollable view and derives what its scroll bars
 * show. Scroll bar requests, wheel notches and moves to the current cell end in SetLeftCol or
 * SetTopRow, which clamp the value and do nothing if it is unchanged. A real change runs
 * PositionMoving, stores the field, then runs the hook, the bars and PositionMoved, in that order.
 * Metrics come from virtual methods and are asked for anew at each use, so no range or page size
 * is cached here.
 */
#include "core/scroll_arithmetic.h"

#include <algorithm>

namespace ql {

namespace {

bool AllowsVert(TScrollBarStyle Style) { return Style == TScrollBarStyle::ssVertical || Style == TScrollBarStyle::ssBoth; }
bool AllowsHorz(TScrollBarStyle Style) { return Style == TScrollBarStyle::ssHorizontal || Style == TScrollBarStyle::ssBoth; }

// The greatest first unit keeps the last page full; an empty or fully visible content gives 0.
int32_t Clamp(int32_t Value, int32_t Last, int32_t LastPageSize) {
  // With Last 99 and a page of 10 the limit is 90, so units 90 to 99 fill the page. An empty
  // content has Last -1, which puts the limit at 0 or below and the result at 0.
  const int32_t Greatest = Last - LastPageSize + 1;
  if (Value > Greatest) Value = Greatest;
  return Value < 0 ? 0 : Value;
}

}  // namespace

void TScrollArithmetic::PositionChanged(int32_t OldLeftCol, int32_t OldTopRow) {
  ScrollPositionChanged();
  UpdateScrollBars();
  PositionMoved(OldLeftCol, OldTopRow);
}

void TScrollArithmetic::SetLeftCol(int32_t Value) {
  Value = Clamp(Value, GetLastCol(), GetPageLeftSize(GetLastCol()));
  if (Value == FLeftCol) return;
  // Called while FLeftCol still holds the old position, so an override can compare old and new.
  PositionMoving(Value, FTopRow);
  const int32_t Old = FLeftCol;
  FLeftCol = Value;
  PositionChanged(Old, FTopRow);
}

void TScrollArithmetic::SetTopRow(int32_t Value) {
  Value = Clamp(Value, GetLastRow(), GetPageUpSize(GetLastRow()));
  if (Value == FTopRow) return;
  PositionMoving(FLeftCol, Value);
  const int32_t Old = FTopRow;
  FTopRow = Value;
  PositionChanged(FLeftCol, Old);
}

void TScrollArithmetic::ScrollToCurrentCol() {
  const int32_t C = GetCurrentCol();
  if (C < FLeftCol) SetLeftCol(C);
  // A page of 10 gives N = 9: with FLeftCol 0 and C 25 the view moves to 16, where 25 is the last
  // column in sight.
  const int32_t N = GetPageLeftSize(C) - 1;
  if (C > FLeftCol + N) SetLeftCol(C - N);
  const int32_t LastCol = GetLastCol();
  const int32_t M = GetPageLeftSize(LastCol) - 1;
  if (LastCol - M < FLeftCol) SetLeftCol(LastCol - M);
}

void TScrollArithmetic::ScrollToCurrentRow() {
  const int32_t R = GetCurrentRow();
  if (R < FTopRow) SetTopRow(R);
  // Page sizes may differ by row and direction, so visibility is judged by the page that starts at
  // FTopRow, and the new top row by the page that ends at R.
  if (R <= FTopRow + GetPageDownSize(FTopRow) - 1) return;
  const int32_t N = GetPageUpSize(R) - 1;
  // A page size of 0 would make N -1 and put the top row behind R.
  if (N >= 0 && R > FTopRow + N) SetTopRow(R - N);
  const int32_t LastRow = GetLastRow();
  const int32_t M = GetPageUpSize(LastRow) - 1;
  if (M > 0 && LastRow - M < FTopRow) SetTopRow(LastRow - M);
}

void TScrollArithmetic::Resized() {
  const int32_t LastCol = GetLastCol();
  // The view moves back only if the page has outgrown what is left of the content; a smaller page
  // leaves the position alone.
  const int32_t Col = LastCol - GetPageLeftSize(LastCol) + 1;
  if (Col < FLeftCol) SetLeftCol(Col);
  const int32_t LastRow = GetLastRow();
  const int32_t Row = LastRow - GetPageUpSize(LastRow) + 1;
  if (Row < FTopRow) SetTopRow(Row);
  UpdateScrollBars();
}

// Targets may lie outside the content, as SetTopRow clamps them: a page up from row 3 with a page
// of 10 asks for -7 and gets 0.
void TScrollArithmetic::VertScroll(TScrollCode Code, int32_t Position) {
  switch (Code) {
    case TScrollCode::scLineUp: SetTopRow(FTopRow - GetVertLineSize()); break;
    case TScrollCode::scLineDown: SetTopRow(FTopRow + GetVertLineSize()); break;
    case TScrollCode::scPageUp: SetTopRow(FTopRow - GetPageUpSize(FTopRow)); break;
    case TScrollCode::scPageDown: SetTopRow(FTopRow + GetPageDownSize(FTopRow)); break;
    case TScrollCode::scThumbPosition:
    case TScrollCode::scThumbTrack: SetTopRow(Position); break;
    case TScrollCode::scTop: SetTopRow(0); break;
    case TScrollCode::scBottom: SetTopRow(GetLastRow() - GetPageUpSize(GetLastRow())); break;
    case TScrollCode::scEndScroll: break;
  }
}

void TScrollArithmetic::HorzScroll(TScrollCode Code, int32_t Position) {
  switch (Code) {
    case TScrollCode::scLineUp: SetLeftCol(FLeftCol - GetHorzLineSize()); break;
    case TScrollCode::scLineDown: SetLeftCol(FLeftCol + GetHorzLineSize()); break;
    case TScrollCode::scPageUp: SetLeftCol(FLeftCol - GetPageLeftSize(FLeftCol)); break;
    case TScrollCode::scPageDown: SetLeftCol(FLeftCol + GetPageRightSize(FLeftCol)); break;
    case TScrollCode::scThumbPosition:
    case TScrollCode::scThumbTrack: SetLeftCol(Position); break;
    case TScrollCode::scTop: SetLeftCol(0); break;
    case TScrollCode::scBottom: SetLeftCol(GetLastCol() - GetPageLeftSize(GetLastCol())); break;
    case TScrollCode::scEndScroll: break;
  }
}

void TScrollArithmetic::WheelUp() { SetTopRow(FTopRow - std::min(GetWheelLines(), GetPageUpSize(FTopRow))); }

void TScrollArithmetic::WheelDown() { SetTopRow(FTopRow + std::min(GetWheelLines(), GetPageDownSize(FTopRow))); }

void TScrollArithmetic::SetAutoHideScrollBars(bool Value) {
  if (Value == FAutoHideScrollBars) return;
  FAutoHideScrollBars = Value;
  UpdateScrollBars();
}

void TScrollArithmetic::SetScrollBars(TScrollBarStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  UpdateScrollBars();
}

TScrollBarState TScrollArithmetic::VertScrollBarState() const {
  TScrollBarState State;
  if (!AllowsVert(FScrollBars)) return State;
  // Rows: hidden when exactly all of them fit.
  State.Visible = !FAutoHideScrollBars || GetPageDownSize(0) < GetVertRange();
  State.Max = GetLastRow();
  State.Page = GetPageDownSize(FTopRow);
  State.Position = FTopRow;
  return State;
}

TScrollBarState TScrollArithmetic::HorzScrollBarState() const {
  TScrollBarState State;
  if (!AllowsHorz(FScrollBars)) return State;
  // Columns: a content exactly as wide as the page still shows the (disabled) bar.
  State.Visible = !FAutoHideScrollBars || GetPageRightSize(0) <= GetHorzRange();
  State.Max = GetLastCol();
  State.Page = GetPageRightSize(FLeftCol);
  State.Position = FLeftCol;
  return State;
}

void TScrollArithmetic::UpdateScrollBars() {
  // An update refused here is not remembered, and UnlockScrollBars does not make up for it;
  // UpdateScrollBars has to be called after unlocking.
  if (FScrollBarsLocked || !CanShowScrollBars()) return;
  // Both states are taken before either flag changes, so a ScrollBarVisibilityChanged hook run by
  // the first setter cannot alter what the second one applies.
  const TScrollBarState Vert = VertScrollBarState();
  const TScrollBarState Horz = HorzScrollBarState();
  SetVertScrollBarVisible(Vert.Visible);
  SetHorzScrollBarVisible(Horz.Visible);
  ApplyScrollBars(Vert, Horz);
}

void TScrollArithmetic::SetHorzScrollBarVisible(bool Value) {
  if (Value == FHorzScrollBarVisible) return;
  FHorzScrollBarVisible = Value;
  ScrollBarVisibilityChanged();
}

void TScrollArithmetic::SetVertScrollBarVisible(bool Value) {
  if (Value == FVertScrollBarVisible) return;
  FVertScrollBarVisible = Value;
  ScrollBarVisibilityChanged();
}

}  // namespace ql
