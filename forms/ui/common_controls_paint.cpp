// Painting of the common controls, system components, track bars and progress bars.
#include "forms/common_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintProgressBar(TRadProgressBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawProgressBar(B.X, B.Y, B.W, B.H, B.Colour, Bar.GetMin(), Bar.GetMax(), Bar.GetPosition(),
                            Bar.GetSmooth());
}

void PaintUpDown(TRadUpDown& UpDown, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(UpDown);
  Call.Look.DrawUpDown(B.X, B.Y, B.W, B.H, B.Colour);
}

void PaintTrackBar(TRadTrackBar& Track, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Track);
  Call.Look.DrawTrackBar(B.X, B.Y, B.W, B.H, B.Colour, false, Track.GetOrientation(), Track.GetTickMarks());
}

}  // namespace

void RegisterCommonControlPainting() {
  RegisterPaintStep<TRadProgressBar>(gsPaint, PaintProgressBar);
  RegisterPaintStep<TRadUpDown>(gsPaint, PaintUpDown);
  RegisterPaintStep<TRadTrackBar>(gsPaint, PaintTrackBar);
}

}  // namespace ql
