// Painting of tab controls, page controls and notebooks.
#include "forms/tab_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterTabControlPainting() {
  RegisterPaintStep<TRadCustomTabControl>(gsPaint, [](TRadCustomTabControl& Tabs, const TPaintCall& Call) {
    Call.Inherited();
    const TControlBox B(Tabs);
    Call.Look.DrawTabControl(B.X, B.Y, B.W, B.H, B.Colour);
  });
}

}  // namespace ql
