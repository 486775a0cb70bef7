// Forms drawn offscreen: a graph view over a QImage whose canvas a look draws on, and the
// painter that walks a form's components and asks the look to draw each by its kind.
#pragma once

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

#include "forms/graph.h"
#include "forms/ui/look.h"

namespace ql {

class TRadComponent;
class TRadControl;
class TRadForm;
class TTextLink;

// The font a graph measures and draws its text in: the control's own font, Arial 8 otherwise.
TFontData GraphFont(const TGraph& Graph);

// A view at scale 1 without scrolling; measuring and edge widths go through its look.
class TLookView : public IGraphView {
 public:
  TLookView(std::unique_ptr<TLook> Look, int Width, int Height);
  ~TLookView() override;

  TLook& Look() const { return *FLook; }
  QImage& Image() { return FImage; }
  // The font a graph measures and draws its text in; by default the control's own font.
  std::function<TFontData(const TGraph&)> FontOf;

  int32_t FormToScreenX(int32_t V) const override { return V; }
  int32_t FormToScreenY(int32_t V) const override { return V; }
  int32_t ScreenToFormX(int32_t V) const override { return V; }
  int32_t ScreenToFormY(int32_t V) const override { return V; }
  int32_t GetHorzScrollPos() const override { return 0; }
  int32_t GetVertScrollPos() const override { return 0; }
  TLook* GetLook() const override { return FLook.get(); }
  TSize MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) override;
  int32_t GetEdgeWidth(int32_t EdgeFlags) const override { return FLook->GetEdgeWidth(EdgeFlags); }
  bool IsSelected(const TGraph*) const override { return false; }
  void SelectOnly(TGraph*) override {}
  void Deselect(TGraph*) override {}
  void InvalidateGraph(TGraph*) override {}
  void ResetCanvas(const TGraph* Graph) override;

 private:
  QImage FImage;
  QPainter FPainter;
  std::unique_ptr<TLook> FLook;
};

// Draws a form and its visible components, back to front, through the view's look.
class TFormPainter {
 public:
  explicit TFormPainter(TLookView& View) : FLook(View.Look()), FView(&View) {}
  // Drawing through a look of another view (the layout editor); PaintForm needs a TLookView.
  explicit TFormPainter(TLook& Look) : FLook(Look) {}
  virtual ~TFormPainter() = default;

  // Shows the form in the view (laying it out there), fills the image with the background and
  // draws it; the form keeps the view.
  void PaintForm(TRadForm& Form, TColor Background = clWhite);
  // One graph and then its children.
  virtual void Paint(TGraph& Graph);

 protected:
  TLook& Look() const { return FLook; }
  virtual void PaintFormFrame(TRadForm& Form);
  virtual void PaintControl(TRadControl& Control);
  // The text of the link in its own rectangle, alignment and wrapping.
  void PaintTextLink(TRadComponent& Component, const TTextLink& Link);
  // The component's visible text (its caption, else its text) in the rectangle with DrawText flags.
  void PaintText(const TRadComponent& Component, const TRect& Rect, uint32_t Format);

 private:
  TLook& FLook;
  TLookView* FView = nullptr;  // not owned
};

}  // namespace ql
