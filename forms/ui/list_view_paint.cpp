// Painting of the list view.
#include "forms/list_view.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterListViewPainting() {
  RegisterPaintStep<TRadListView>(gsPaint, [](TRadListView& View, const TPaintCall& Call) {
    Call.Inherited();
    const TControlBox B(View);
    Call.Look.DrawListView(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  });
}

}  // namespace ql
