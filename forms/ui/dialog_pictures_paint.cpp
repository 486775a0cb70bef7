// Painting of the picture kinds of dialog static controls: frames, rectangles, icons, bitmaps
// and metafiles.
#include <algorithm>

#include "forms/dialog_pictures.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// The client area, at least 2 x 2 pixels.
struct TPictureArea {
  explicit TPictureArea(const TRadControl& Control)
      : Left(Control.GetViewClientLeft()),
        Top(Control.GetViewClientTop()),
        W(std::max(Control.GetViewClientWidth(), 2)),
        H(std::max(Control.GetViewClientHeight(), 2)) {}
  int32_t Left, Top, W, H;
};

void PaintFramePicture(TRadFramePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TPictureArea A(Picture);
  const int32_t Border = Picture.GetEffectiveBorderWidth(), Edges = Picture.GetEdgeFlags();
  if (Picture.GetKind() == skEtched) {
    Look.DrawBevel(A.Left, A.Top, A.W, A.H, Border, Picture.GetColor(), Edges, 15, bvRaised, bkTile, bvLowered);
    return;
  }
  Look.DrawBox(A.Left, A.Top, A.W, A.H, Border, Picture.GetColor(), Edges, 0);
  Look.GetPen().Color = Picture.GetColor();
  Look.GetPen().Style = psSolid;
  Look.GetBrush().Style = bsClear;
  Look.Rectangle(Picture.GetViewClientRect());
}

void PaintRectanglePicture(TRadRectanglePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  const TPictureArea A(Picture);
  Call.Look.DrawBox(A.Left, A.Top, A.W, A.H, Picture.GetEffectiveBorderWidth(), Picture.GetColor(),
                    Picture.GetEdgeFlags(), 0);
}

void PaintImagePicture(TRadImagePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  if (const TGraphic* Graphic = Picture.GetGraphic()) {
    Look.Draw(Picture.GetViewClientLeft(), Picture.GetViewClientTop(), *Graphic);
    return;
  }
  BlackOutline(Look, Picture.GetViewClientRect());
}

}  // namespace

void RegisterDialogPicturePainting() {
  RegisterPaintStep<TRadFramePicture>(gsPaint, PaintFramePicture);
  RegisterPaintStep<TRadRectanglePicture>(gsPaint, PaintRectanglePicture);
  RegisterPaintStep<TRadImagePicture>(gsPaint, PaintImagePicture);
}

}  // namespace ql
