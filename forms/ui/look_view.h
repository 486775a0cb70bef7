// Forms drawn offscreen: a graph view over a QImage whose canvas a look draws on. Pictures of
// forms for tests, benchmarks and documents come from here; the layout editor is the other view.
#pragma once

#include <QImage>
#include <QPainter>

#include <memory>

#include "forms/graph_figures.h"
#include "forms/ui/look.h"

namespace ql {

class TRadForm;

// A view at scale 1 without scrolling; measuring and edge widths go through its look.
class TLookView : public IGraphView {
 public:
  TLookView(std::unique_ptr<TLook> Look, int Width, int Height);
  ~TLookView() override;

  TLook& Look() const { return *FLook; }
  QImage& Image() { return FImage; }

  int32_t FormToScreenX(int32_t V) const override { return V; }
  int32_t FormToScreenY(int32_t V) const override { return V; }
  int32_t ScreenToFormX(int32_t V) const override { return V; }
  int32_t ScreenToFormY(int32_t V) const override { return V; }
  int32_t GetHorzScrollPos() const override { return 0; }
  int32_t GetVertScrollPos() const override { return 0; }
  TLook* GetLook() const override { return FLook.get(); }
  TSize MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) override;
  TSize MeasureTextIn(WideStringView Text, int32_t Width, int32_t Height, uint32_t Format,
                      uint32_t CodePage) override;
  int32_t GetEdgeWidth(int32_t EdgeFlags) const override { return FLook->GetEdgeWidth(EdgeFlags); }
  bool IsSelected(const TGraph*) const override { return false; }
  void SelectOnly(TGraph*) override {}
  void Deselect(TGraph*) override {}
  void InvalidateGraph(TGraph*) override {}
  void ResetCanvas(const TGraph* Graph) override;
  void ResetTextCanvas(const TGraph* Graph, const TTextLink& Link) override;

  // Shows the form in the view's picture (laying it out there), fills the image with the
  // background and paints the form; the form keeps the view (its coordinates stay those of the
  // painting) but leaves the picture. The view must outlive the form, or the form's view be
  // reset first.
  void PaintForm(TRadForm& Form, TColor Background = clWhite);

 private:
  QImage FImage;
  QPainter FPainter;
  std::unique_ptr<TLook> FLook;
  TGraphPicture FPicture;  // does not own the form placed in it
};

}  // namespace ql
