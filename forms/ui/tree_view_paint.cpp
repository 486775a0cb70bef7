// Painting of the tree view.
#include "forms/tree_view.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterTreeViewPainting() {
  RegisterPaintStep<TRadTreeView>(gsPaint, [](TRadTreeView& Tree, const TPaintCall& Call) {
    Call.Inherited();
    const TControlBox B(Tree);
    Call.Look.DrawTreeView(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  });
}

}  // namespace ql
