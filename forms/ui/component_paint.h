// What the painting steps of the component classes share: the control's rectangle and values as
// the look operations take them, and the drawing of texts.
#pragma once

#include "forms/rad_control.h"
#include "forms/ui/painting.h"

namespace ql {

// The control's outer rectangle in view pixels with its border width, colour and edge flags:
// the first arguments of most look operations.
struct TControlBox {
  explicit TControlBox(const TRadControl& Control);
  int32_t X, Y, W, H;
  int32_t Border;
  TColor Colour;
  int32_t Edges;
};

// The component's visible text (its caption, else its text) in the rectangle with DrawText flags.
void PaintVisibleText(const TRadComponent& Component, TLook& Look, const TRect& Rect, uint32_t Format);
// The text of the link in its own rectangle, alignment and wrapping.
void PaintTextLink(TRadComponent& Component, TLook& Look, const TTextLink& Link);

}  // namespace ql
