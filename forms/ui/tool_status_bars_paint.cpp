// Painting of tool bars, tool buttons and status bars.
#include "forms/tool_status_bars.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterToolStatusBarPainting() {
  RegisterPaintStep<TRadStatusBar>(gsPaint, [](TRadStatusBar& Bar, const TPaintCall& Call) {
    Call.Inherited();
    const TControlBox B(Bar);
    Call.Look.DrawStatusBar(B.X, B.Y, B.W, B.H, B.Colour);
    PaintVisibleText(Bar, Call.Look, {B.X + 3, B.Y, B.X + B.W, B.Y + B.H}, DT_SINGLELINE | DT_VCENTER);
  });
}

}  // namespace ql
