// What the painting steps of the component classes share: the control's rectangle and values as
// the look operations take them, and the drawing of texts.
#pragma once

#include <vector>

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

// A dialog control's window edges (the sunken edge the dialog manager gives WS_BORDER, a static
// edge, a modal frame) around its client area, for the controls whose own drawing has no edges
// (buttons, check boxes, radio buttons, group boxes); answers the box to draw the control in: its
// client area, without those edges. Any other control's box is answered as it is.
TControlBox DrawWindowEdges(const TRadControl& Control, TLook& Look);

// The members of a set (bit i = member i) from First to Last, in order.
std::vector<int> SetMembers(uint64_t Bits, int First, int Last);
// A black, solid, one-pixel outline of R with a clear brush.
void BlackOutline(TLook& Look, const TRect& R);

// A plain box without scroll bars over the control: scroll boxes, value list editors, OLE
// containers, calendars, report previews.
void PaintPlainBox(TRadControl& Control, const TPaintCall& Call);

// The editor's untranslated-text colour for a link that still needs a translation, else Colour.
TColor TextColourOf(const TLink& Link, TColor Colour);
// The canvas of a text link: the component's canvas, its colour under the text in the link's
// brush style, and the link's own font where it has one.
void PrepareTextCanvas(TRadComponent& Component, TLook& Look, const TTextLink& Link);
// The text of a link in its rectangle with its alignment, layout and accelerator settings,
// mirrored in a right-to-left document, in the untranslated colour while it needs a
// translation, embossed while the component is disabled.
void PaintTextLink(TRadComponent& Component, TLook& Look, const TTextLink& Link);

// Where a control shown in a view of Width by Height pixels draws its text, drawn by itself
// without the controls over it: the columns and rows (relative to the control's view rectangle,
// right and bottom excluded) that hold ink. A static text is drawn whole and its ink is what the
// look's body colours are not; a button, check box, radio button, group box or edit draws its
// text alone. False for another control, an empty text, or no ink.
bool DrawnTextInk(TLook& Look, TRadControl& Control, int Width, int Height, TRect& Ink);

}  // namespace ql
