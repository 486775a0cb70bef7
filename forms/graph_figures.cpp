/*
 * Geometry for graphs that store their own bounds, and the rectangle sets their region tests run
 * on. A figure holds its position and size as four integers, while a picture works through its
 * children, handing size changes down and gathering their bounds into its own. A region graph
 * gathers its children's rectangles the same way, one child at a time, into a TRgn.
 */
#include "forms/graph_figures.h"

#include <algorithm>
#include <cstdint>

#include "core/colors.h"

namespace ql {

int32_t GridRound(int32_t Value, int32_t Step) {
  if (Step <= 0 || Value <= 0) return Value;
  // With Step 8, a Value of 12 leaves 4, which is not more than half, and gives 8; 13 leaves 5 and
  // gives 16.
  const int32_t Q = (Value / Step) * Step;
  // Rounding up past the largest value stays on the step below.
  return Value % Step > Step / 2 && Q <= INT32_MAX - Step ? Q + Step : Q;
}

// ---- TRgn ------------------------------------------------------------------------------------------

namespace {

TRect Normalized(TRect R) {
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
  return R;
}

}  // namespace

bool TRgn::SetRect(const TRect& Rect) {
  FRects.clear();
  const TRect R = Normalized(Rect);
  if (R.Right > R.Left && R.Bottom > R.Top) FRects.push_back(R);
  return true;
}

bool TRgn::RectIn(const TRect& Rect) const {
  const TRect R = Normalized(Rect);
  // The strict comparisons make touching edges a miss: 0..10 and 10..20 share no pixel. An empty
  // Rect therefore hits nothing.
  return std::any_of(FRects.begin(), FRects.end(), [&](const TRect& M) {
    return std::max(M.Left, R.Left) < std::min(M.Right, R.Right) &&
           std::max(M.Top, R.Top) < std::min(M.Bottom, R.Bottom);
  });
}

void TRgn::Combine(const TRgn& Source1, const TRgn& Source2) {
  // Built in a separate vector so that either source may be this region itself. Overlapping or
  // equal rectangles are kept side by side, not merged.
  std::vector<TRect> Result = Source1.FRects;
  Result.insert(Result.end(), Source2.FRects.begin(), Source2.FRects.end());
  FRects = std::move(Result);
}

// ---- Figures ---------------------------------------------------------------------------------------

void TGraphFigure::Assign(const TQlObject& Source) {
  TGraph::Assign(Source);
  // A source of another class leaves the bounds as they are. The fields are copied directly, so
  // nothing is invalidated here.
  if (const auto* Figure = dynamic_cast<const TGraphFigure*>(&Source)) {
    FLeft = Figure->FLeft;
    FTop = Figure->FTop;
    FWidth = Figure->FWidth;
    FHeight = Figure->FHeight;
  }
}

void TGraphFigure::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  if (Left == FLeft && Top == FTop && Width == FWidth && Height == FHeight) return;
  Invalidate();
  FLeft = Left;
  FTop = Top;
  FWidth = Width;
  FHeight = Height;
}

TRect TGraphFigure::GetBoundsRect() const {
  TRect R = TGraph::GetBoundsRect();
  return {R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1};
}

TColor TGraphPicture::GetColor() const { return GetView() ? GetView()->GetViewColor() : clWhite; }

void TGraphPicture::ResizeBy(int32_t DW, int32_t DH) {
  for (int I = 0; I < GetChildCount(); ++I) GetChild(I)->ResizeBy(DW, DH);
}

void TGraphPicture::ShrinkBy(int32_t DW, int32_t DH) {
  for (int I = 0; I < GetChildCount(); ++I) GetChild(I)->ShrinkBy(DW, DH);
}

void TGraphPicture::FitChildren() {
  if (GetChildCount() == 0) {
    SetBounds(GetLeft(), GetTop(), 0, 0);
    return;
  }
  for (int I = 0; I < GetChildCount(); ++I) GetChild(I)->ClearUnchangedBounds();
  // The union starts from the first child, because an empty start rectangle would pull in the
  // origin. Children at 10,10..30,20 and 25,5..40,15 give 10,5..40,20.
  TRect R = GetChild(0)->GetRect();
  for (int I = 1; I < GetChildCount(); ++I) {
    const TGraph* Child = GetChild(I);
    R.Left = std::min(R.Left, Child->GetLeft());
    R.Top = std::min(R.Top, Child->GetTop());
    R.Right = std::max(R.Right, Child->GetRight());
    R.Bottom = std::max(R.Bottom, Child->GetBottom());
  }
  SetRect(R);
}

void TGraphRegion::GetRegion(TRgn& Region) const {
  // An empty rectangle clears whatever the caller's region held before.
  Region.SetRect({0, 0, 0, 0});
  for (int I = 0; I < GetChildCount(); ++I) {
    TRgn Member;
    GetChild(I)->GetRegion(Member);
    TRgn Union;
    Union.Combine(Region, Member);
    Region = Union;
  }
}

}  // namespace ql
