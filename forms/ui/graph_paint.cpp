// Painting of the graph base and of the figures the layout editor draws while the mouse drags:
// the painting order, outlines, drag outlines and sizing handles.
#include <QPaintDevice>
#include <QPainter>

#include "forms/graph_figures.h"
#include "forms/graph_settings.h"
#include "forms/ui/painting.h"

namespace ql {

namespace {

void ResetGraph(TGraph&, const TPaintCall& Call) { ResetLookCanvas(Call.Look); }

// The client area of the canvas: what a graph without parent clips its children to.
TRect CanvasRect(const TLook& Look) {
  const QPaintDevice* Device = Look.Canvas ? Look.Canvas->device() : nullptr;
  return {0, 0, Device ? Device->width() : 0, Device ? Device->height() : 0};
}

void PaintChildren(TGraph& Graph) {
  PaintGraphClient(Graph);
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TGraph* Child = Graph.GetChild(I);
    if (!Child->IsVisible() || Child->GetStatus() == rsUnused) continue;
    try {
      PaintAll(*Child);
    } catch (const std::exception&) {
      // A child that cannot paint leaves its place empty; its siblings still paint.
    }
  }
}

void PaintAllOfGraph(TGraph& Graph, const TPaintCall& Call) {
  ResetGraphCanvas(Graph);
  PaintGraph(Graph);
  if (GraphSettings().Has(goClipChildren) && Call.Look.Canvas) {
    const TRect Clip = Graph.GetParent() ? Graph.GetViewRect() : CanvasRect(Call.Look);
    // The canvas's state comes back however the children end.
    struct TSaved {
      QPainter& Canvas;
      ~TSaved() { Canvas.restore(); }
    } Saved{*Call.Look.Canvas};
    Saved.Canvas.save();
    Saved.Canvas.setClipRect(QRect(Clip.Left, Clip.Top, Clip.Right - Clip.Left, Clip.Bottom - Clip.Top),
                             Saved.Canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    PaintChildren(Graph);
  } else {
    PaintChildren(Graph);
  }
  ResetGraphCanvas(Graph);
  PaintGraphOverlay(Graph);
}

void OutlineGraph(TGraph& Graph, const TPaintCall& Call) { Call.Look.Rectangle(Graph.GetViewRect()); }

void DragOutlineGraph(TGraph& Graph, const TPaintCall& Call) {
  TPen& Pen = Call.Look.GetPen();
  Pen.Color = clGray;
  Pen.Style = psSolid;
  Pen.Mode = pmNotXor;
  Pen.Width = 2;
  Call.Look.GetBrush().Style = bsClear;
  DrawOutline(Graph);
  for (int I = 0; I < Graph.GetChildCount(); ++I) DrawDragOutline(*Graph.GetChild(I));
}

void TrackersOfGraph(TGraph& Graph, const TPaintCall& Call) {
  for (int N = 1; N <= TGraph::GetTrackerCount(Call.All); ++N) {
    TGraphTracker Tracker;
    if (!Graph.CreateTracker(N, Call.All, Tracker)) continue;
    Tracker.ReadOnly = Call.ReadOnly;
    Call.Look.FillRectangle(Tracker.Left, Tracker.Top, TGraphTracker::Size, TGraphTracker::Size,
                            Tracker.Enabled && !Tracker.ReadOnly ? clBlack : clGray);
  }
}

void PaintRectangleFigure(TGraphRectangle& Figure, const TPaintCall& Call) {
  Call.Inherited();
  Call.Look.DrawRectangle(Figure.GetViewLeft(), Figure.GetViewTop(), Figure.GetViewClientWidth(),
                          Figure.GetViewClientHeight());
}

void PaintSelector(TGraphSelector&, const TPaintCall& Call) {
  Call.Look.GetPen().Style = psDot;
  Call.Look.GetPen().Mode = pmNotXor;
  Call.Look.GetBrush().Style = bsClear;
  Call.Inherited();
}

}  // namespace

void ResetLookCanvas(TLook& Look) {
  TPen& Pen = Look.GetPen();
  Pen.Color = clBlack;
  Pen.Mode = pmCopy;
  Pen.Style = psSolid;
  Pen.Width = 0;
  TBrush& Brush = Look.GetBrush();
  Brush.Color = clWhite;
  Brush.Style = bsClear;
}

void FrameRegion(TLook& Look, const TRgn& Region, TColor Colour, int32_t FrameWidth, int32_t FrameHeight) {
  if (!Look.Canvas) return;
  QRegion Whole;
  for (const TRect& R : Region.Rects()) Whole += QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  // What stays inside when the region is moved by the frame thickness each way is not frame.
  const QRegion Inner = Whole.translated(FrameWidth, 0) & Whole.translated(-FrameWidth, 0) &
                        Whole.translated(0, FrameHeight) & Whole.translated(0, -FrameHeight) & Whole;
  const QColor Fill = QColor::fromRgb(GetRValue(ColorToRGB(Colour)), GetGValue(ColorToRGB(Colour)),
                                      GetBValue(ColorToRGB(Colour)));
  for (const QRect& R : Whole - Inner) Look.Canvas->fillRect(R, Fill);
}

void RegisterGraphPainting() {
  RegisterPaintStep<TGraph>(gsResetCanvas, ResetGraph);
  RegisterPaintStep<TGraph>(gsPaintAll, PaintAllOfGraph);
  RegisterPaintStep<TGraph>(gsDrawOutline, OutlineGraph);
  RegisterPaintStep<TGraph>(gsDrawDragOutline, DragOutlineGraph);
  RegisterPaintStep<TGraph>(gsDrawTrackers, TrackersOfGraph);
  RegisterPaintStep<TGraphRectangle>(gsPaintClient, PaintRectangleFigure);
  RegisterPaintStep<TGraphSelector>(gsPaintClient, PaintSelector);
  RegisterPaintStep<TGraphSelector>(gsDrawDragOutline, [](TGraphSelector& Selector, const TPaintCall&) {
    PaintAll(Selector);
  });
  // Only the children of a picture are outlined.
  RegisterPaintStep<TGraphPicture>(gsDrawOutline, [](TGraphPicture&, const TPaintCall&) {});
}

}  // namespace ql
