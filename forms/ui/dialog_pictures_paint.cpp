// Painting of the picture kinds of dialog static controls.
#include "core/pictures.h"
#include "document/typed_links.h"
#include "forms/dialog_pictures.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterDialogPicturePainting() {
  RegisterPaintStep<TRadBitmapPicture>(gsPaint, [](TRadBitmapPicture& Picture, const TPaintCall& Call) {
    Call.Inherited();
    const TControlBox B(Picture);
    Call.Look.DrawImage(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
    if (const TPictureLink* Link = Picture.GetBitmapLink())
      if (const TQlPicture* Value = Link->GetValue(); Value && Value->GetGraphic())
        Call.Look.Draw(B.X, B.Y, *Value->GetGraphic());
  });
}

}  // namespace ql
