// Graphs that are not form components: the layout editor's root picture that holds the shown
// form, and the rubber-band, move and resize feedback shapes drawn while the mouse drags. They
// keep their own bounds. TRgn is a set of rectangles for the region tests of graphs.
#pragma once

#include <vector>

#include "forms/graph.h"

namespace ql {

// Rounds Value to a multiple of Step: up when the remainder is more than half a step. A step or a
// value of 0 or less leaves the value as it is, so negative positions never snap.
int32_t GridRound(int32_t Value, int32_t Step);

// A region: the union of rectangles (empty ones leave no trace).
class TRgn {
 public:
  bool SetRect(const TRect& Rect);
  bool SetRectCoords(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return SetRect({Left, Top, Right, Bottom});
  }
  // Any part of Rect lies inside the region.
  bool RectIn(const TRect& Rect) const;
  // The union of the two regions.
  void Combine(const TRgn& Source1, const TRgn& Source2);
  const std::vector<TRect>& Rects() const { return FRects; }

 private:
  std::vector<TRect> FRects;  // normalized, not empty
};

class TGraphFigure : public TGraph {
  QL_CLASS(TGraphFigure, TGraph)

 public:
  void Assign(const TQlObject& Source) override;
  int32_t GetLeft() const override { return FLeft; }
  int32_t GetTop() const override { return FTop; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  // Unchanged values do nothing; otherwise the old area is invalidated first. Negative sizes
  // are kept as given.
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  TRect GetBoundsRect() const override;  // grown by 1 on every side

 private:
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

// A plain rectangle: resize feedback and member of a move region. It never lays out or repaints
// the form.
class TGraphRectangle : public TGraphFigure {
  QL_CLASS(TGraphRectangle, TGraphFigure)

 public:
  void RealignParent() override {}
  void UpdateLayout() override {}
  void Invalidate() override {}
};

// The rubber band.
class TGraphSelector : public TGraphRectangle {
  QL_CLASS(TGraphSelector, TGraphRectangle)
};

// A container that fits itself around its children (the view's root picture).
class TGraphPicture : public TGraphFigure {
  QL_CLASS(TGraphPicture, TGraphFigure)

 public:
  // Passed to each child; the picture's own size stays.
  void ResizeBy(int32_t DW, int32_t DH) override;
  void ShrinkBy(int32_t DW, int32_t DH) override;
  TGraph* GetFirst() const { return GetChild(0); }
  // The colour of the view's window; white without a view.
  TColor GetColor() const override;
  // Becomes the union of its children's bounds; without children width and height 0.
  void FitChildren();
};

// Rectangles moved together (move feedback).
class TGraphRegion : public TGraphPicture {
  QL_CLASS(TGraphRegion, TGraphPicture)

 public:
  void GetRegion(TRgn& Region) const override;  // the union of the children's
};

}  // namespace ql
