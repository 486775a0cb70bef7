/*
 * Draws controls in the classic Windows style using fills, lines, polygons and text on the look's
 * own canvas. The Draw methods mostly choose colours and geometry, then hand over to a few shared
 * helpers: DrawBox for backgrounds with edges and scroll bars, DrawButtonFace and DrawScrollButton
 * for raised parts. The latter two lead to FrameControl, and all of them end in Edge and
 * FillRectangle. Pen, brush and font are state shared by the methods and are mostly left changed,
 * so code that draws an outline sets them first. One shared instance lives from
 * RegisterWindowsLook until UnregisterWindowsLook.
 */
#include "forms/ui/windows_look.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <memory>

#include "core/ui/canvas_utils.h"
#include "forms/forms_strings.h"

namespace ql {

namespace {

// Applies to bars inside boxes and to the combo box button; a stand-alone scroll bar is given its
// own button length.
constexpr int32_t ScrollSize = 16;  // scroll-bar thickness and arrow-button length
constexpr TColor ScrollBackground = RGB(234, 234, 234);

// Round half to even, as the platform's default floating-point rounding does.
int32_t RoundEven(double Value) {
  // nearbyint follows the current rounding mode, by default to nearest even: 2.5 gives 2 and 3.5
  // gives 4.
  const double Rounded = std::nearbyint(Value);
  // Clamping comes before the cast because converting a double outside the integer range is
  // undefined behaviour.
  return static_cast<int32_t>(std::clamp(Rounded, -2147483648.0, 2147483647.0));
}

// Holds the shared look in a function-local static, built on first use and so independent of
// initialisation order between source files. The reference lets registration fill the pointer and
// unregistration empty it; it is null outside that span.
std::unique_ptr<TWindowsLook>& SharedInstance() {
  static std::unique_ptr<TWindowsLook> Instance;
  return Instance;
}

}  // namespace

WideString TWindowsLook::GetName() const { return res::SFormsWindowsLook; }

// ---- Platform drawing ----------------------------------------------------------------------------

void TWindowsLook::Edge(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Edge, uint32_t Sides) {
  // Edge can hold an outer and an inner ring. Ring captures the rectangle by reference and shrinks
  // it, so the second call draws inside the first: a 10 by 10 box with all sides leaves 8 by 8 at
  // an offset of 1.
  const bool Soft = Sides & BF_SOFT, Flat = Sides & BF_FLAT;
  // One ring: the left and top lines first, then the right and bottom lines, which own the
  // top-right and bottom-left corners.
  auto Ring = [&](TColor Light, TColor Dark) {
    // The first ring may use up a tiny box, so the second has to check again.
    if (W <= 0 || H <= 0) return;
    if (Sides & BF_TOP) FillRectangle(X, Y, W - 1, 1, Light);
    if (Sides & BF_LEFT) FillRectangle(X, Y, 1, H - 1, Light);
    if (Sides & BF_BOTTOM) FillRectangle(X, Y + H - 1, W, 1, Dark);
    if (Sides & BF_RIGHT) FillRectangle(X + W - 1, Y, 1, H, Dark);
    // Only sides that were drawn shrink the rectangle; on an open side the inner ring still
    // reaches the border of the box.
    if (Sides & BF_LEFT) ++X, --W;
    if (Sides & BF_TOP) ++Y, --H;
    if (Sides & BF_RIGHT) --W;
    if (Sides & BF_BOTTOM) --H;
  };
  // Flat edges look the same raised or sunken: a shadow line outside, a face-coloured line inside.
  if (Flat) {
    if (Edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) Ring(clBtnShadow, clBtnShadow);
    if (Edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) Ring(clBtnFace, clBtnFace);
    return;
  }
  // If both bits of a pair are set, raised wins over sunken. Soft changes only the top and left
  // colours, exchanging the outer and inner shades of the same direction.
  if (Edge & BDR_RAISEDOUTER)
    Ring(Soft ? clBtnHighlight : cl3DLight, cl3DDkShadow);
  else if (Edge & BDR_SUNKENOUTER)
    Ring(Soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
  // Without an outer bit nothing has shrunk yet, so the inner ring lies on the rim of the box.
  // DrawComponent and flat buttons get their one-pixel edge this way.
  if (Edge & BDR_RAISEDINNER)
    Ring(Soft ? cl3DLight : clBtnHighlight, clBtnShadow);
  else if (Edge & BDR_SUNKENINNER)
    Ring(Soft ? clBtnShadow : cl3DDkShadow, cl3DLight);
}

// Draws one standard control part. A DFC_BUTTON without DFCS_BUTTONPUSH is a radio button or check
// box and returns early; everything else gets the common face and edge, then an arrow or caption
// glyph according to Type.
void TWindowsLook::FrameControl(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Type, uint32_t State) {
  if (W <= 0 || H <= 0) return;
  const bool Pushed = State & DFCS_PUSHED, Inactive = State & DFCS_INACTIVE;
  if (Type == DFC_BUTTON && !(State & DFCS_BUTTONPUSH)) {
    const bool Radio = State & DFCS_BUTTONRADIO, Checked = State & DFCS_CHECKED;
    const TColor Inside = Inactive ? clBtnFace : clWindow;
    const TColor Mark = Inactive ? clGrayText : clWindowText;
    if (Radio) {
      GetPen().Color = clBtnShadow;
      GetPen().Style = psSolid;
      GetPen().Width = 1;
      GetBrush().Color = Inside;
      GetBrush().Style = bsSolid;
      Ellipse(X, Y, X + W, Y + H);
      // The dot is four pixels across whatever the size of the circle, so it is left out where the
      // circle would be too small to surround it.
      if (Checked && W >= 8 && H >= 8) {
        GetPen().Color = Mark;
        GetBrush().Color = Mark;
        Ellipse(X + W / 2 - 2, Y + H / 2 - 2, X + W / 2 + 2, Y + H / 2 + 2);
      }
      return;
    }
    FillRectangle(X, Y, W, H, Inside);
    Edge(X, Y, W, H, EDGE_SUNKEN, BF_RECT);
    if (Checked && W >= 7 && H >= 7) {
      // A tick: down from the left third, then up to the right.
      const int32_t Left = X + 3, Width = W - 6, Middle = Y + H / 2;
      for (int32_t I = 0; I < Width; ++I) {
        // Each column is a three-pixel bar. For a 13-pixel box, Width is 7 and Middle is Y + 6, so
        // the tops run Y + 5, 6, 7, 6, 5, 4, 3: two steps down, then up to the right.
        const int32_t Top = I < Width / 3 ? Middle - 1 + I : Middle - 1 + Width / 3 - (I - Width / 3);
        FillRectangle(Left + I, Top, 1, 3, Mark);
      }
    }
    return;
  }
  // Push buttons, scroll arrows and caption buttons share the raised face.
  FillRectangle(X, Y, W, H, clBtnFace);
  // A pressed push button sinks, while pressed scroll and caption buttons get only a flat edge.
  if (Pushed)
    Edge(X, Y, W, H, EDGE_SUNKEN, BF_RECT | (Type == DFC_BUTTON ? 0 : BF_FLAT));
  else
    Edge(X, Y, W, H, EDGE_RAISED, BF_RECT);
  // A push button ends here, as it has no glyph of its own.
  if (Type == DFC_BUTTON) return;
  const TColor Ink = Inactive ? clGrayText : clBtnText;
  // The glyph of a pressed button moves one pixel right and down with the face.
  const int32_t Shift = Pushed ? 1 : 0;
  const int32_t CX = X + W / 2 + Shift, CY = Y + H / 2 + Shift;
  if (Type == DFC_SCROLL) {
    // The low byte of State names the arrow or caption glyph; the pushed and inactive flags lie
    // above it and must be masked off before comparing.
    const uint32_t Kind = State & 0xFF;
    // A 16 by 16 button gives A = 4. Its down arrow then has the tip at (8, 10) and the base from
    // (4, 5) to (12, 5). The lower bound of 1 keeps an arrow on very small buttons.
    const int32_t A = std::max(1, std::min(W, H) / 4);  // half the arrow's base
    std::array<TPoint, 3> P;
    switch (Kind) {
      case DFCS_SCROLLLEFT:
        P = {TPoint{CX - A / 2 - 1, CY}, TPoint{CX + A / 2, CY - A}, TPoint{CX + A / 2, CY + A}};
        break;
      case DFCS_SCROLLRIGHT:
        P = {TPoint{CX + A / 2, CY}, TPoint{CX - A / 2 - 1, CY - A}, TPoint{CX - A / 2 - 1, CY + A}};
        break;
      case DFCS_SCROLLUP:
        P = {TPoint{CX, CY - A / 2 - 1}, TPoint{CX - A, CY + A / 2}, TPoint{CX + A, CY + A / 2}};
        break;
      default:  // down and the combo box's drop-down arrow
        P = {TPoint{CX, CY + A / 2}, TPoint{CX - A, CY - A / 2 - 1}, TPoint{CX + A, CY - A / 2 - 1}};
        break;
    }
    // Pen and brush share the ink colour, so outline and filling form one solid triangle.
    GetPen().Color = Ink;
    GetPen().Style = psSolid;
    GetPen().Width = 1;
    GetBrush().Color = Ink;
    GetBrush().Style = bsSolid;
    Polygon(P, 2);
    return;
  }
  if (Type != DFC_CAPTION) return;
  // A 14-pixel button gives 14 / 2 - 2 = 5, a glyph about ten pixels across; small buttons keep at
  // least 2.
  const int32_t S = std::max(2, std::min(W, H) / 2 - 2);  // glyph half-size
  GetPen().Color = Ink;
  GetPen().Style = psSolid;
  GetPen().Width = 1;
  switch (State & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      // Two passes, one pixel apart, thicken both diagonals of the cross.
      for (int32_t D = 0; D < 2; ++D) {
        MoveTo(CX - S + D, CY - S);
        LineTo(CX + S + D, CY + S);
        MoveTo(CX - S + D, CY + S - 1);
        LineTo(CX + S + D, CY - S - 1);
      }
      break;
    case DFCS_CAPTIONMIN:
      FillRectangle(CX - S, CY + S - 2, 2 * S - 1, 2, Ink);
      break;
    case DFCS_CAPTIONMAX:
      // A clear brush keeps the button face visible inside the window outline; the fill below then
      // thickens the top line into a title bar.
      GetBrush().Style = bsClear;
      Rectangle(CX - S, CY - S, CX + S, CY + S);
      FillRectangle(CX - S, CY - S, 2 * S, 2, Ink);
      break;
    case DFCS_CAPTIONHELP: {
      TFontData& Font = GetFont();
      // The canvas font is shared with the calling code, so the bold style and ink colour are
      // undone after the question mark.
      const TFontData Saved = Font;
      Font.Color = Ink;
      Font.Style = {fsBold};
      DrawText({X, Y, X + W, Y + H}, u"?", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, 0);
      Font = Saved;
      break;
    }
    default:
      break;
  }
}

// ---- Boxes and scroll bars -----------------------------------------------------------------------

void TWindowsLook::ScrollBarArea(int32_t X, int32_t Y, int32_t W, int32_t H, bool Vertical, bool ShowThumb,
                                 bool KeepButtons, int32_t ButtonSize) {
  // Paints the trough first and the buttons over it. Directions 2 and 3 are the left and right
  // buttons, 4 and 1 the up and down buttons.
  if (W <= 0 || H <= 0) return;
  FillRectangle(X, Y, W, H, ScrollBackground);
  if (!Vertical) {
    DrawScrollButton(X, Y, ButtonSize, H, 0, 2);
    // The thumb sits right behind the first button, as at the start of the range. With 16-pixel
    // buttons it begins at X + 17 and is 15 long.
    if (ShowThumb) DrawButtonFace(X + ButtonSize + 1, Y + 1, ButtonSize - 1, H - 1, 0);
    DrawScrollButton(X + W - ButtonSize, Y, ButtonSize, H, 0, 3);
    return;
  }
  // In a short vertical bar the two buttons share the height: H = 20 with 16-pixel buttons makes
  // each 10. KeepButtons turns this off, and horizontal bars do not shrink theirs.
  if (H < 2 * ButtonSize && !KeepButtons) ButtonSize = H / 2;
  DrawScrollButton(X, Y, W, ButtonSize, 0, 4);
  if (ShowThumb) DrawButtonFace(X + 1, Y + ButtonSize + 1, W - 1, ButtonSize - 1, 0);
  DrawScrollButton(X, Y + H - ButtonSize, W, ButtonSize, 0, 1);
}

// Places bars inside the edges of a box: 1 is horizontal, 2 vertical, 3 both, anything else none.
// Right-to-left layout moves the vertical bar to the left; with W = 100 and an edge of 2 it starts
// at X + 82 normally and at X + 2 mirrored.
void TWindowsLook::BoxScrollBars(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t EdgeFlags, int32_t ScrollBars) {
  const int32_t EW = GetEdgeWidth(EdgeFlags);
  const bool Rtl = IsRightToLeft();
  const int32_t VertX = Rtl ? X + EW : X + W - EW - ScrollSize;
  const int32_t HorzY = Y + H - EW - ScrollSize;
  switch (ScrollBars) {
    case 1:
      ScrollBarArea(X + EW, HorzY, W - 2 * EW, ScrollSize, false, false, true, ScrollSize);
      break;
    case 2:
      ScrollBarArea(VertX, Y + EW, ScrollSize, H - 2 * EW, true, false, false, ScrollSize);
      break;
    case 3:
      // With both bars, each stops 16 pixels short of the corner where they would meet, so that
      // square has to be filled separately.
      FillRectangle(VertX, HorzY, ScrollSize, ScrollSize, clScrollBar);
      // Mirrored, the corner is on the left and the horizontal bar must start after it.
      ScrollBarArea(Rtl ? X + EW + ScrollSize : X + EW, HorzY, W - 2 * EW - ScrollSize, ScrollSize, false, false, true,
                    ScrollSize);
      ScrollBarArea(VertX, Y + EW, ScrollSize, H - 2 * EW - ScrollSize, true, false, false, ScrollSize);
      break;
    default:
      break;
  }
}

// Common base of the label, image, tree, list, edit, combo, grid, bevel and panel drawing. The
// unnamed fifth parameter, the callers' border width, has no effect here; the grid and panel apply
// it themselves.
void TWindowsLook::DrawBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor Colour, int32_t EdgeFlags,
                           int32_t ScrollBars) {
  if (!(EdgeFlags & efTransparent)) FillRectangle(X, Y, W, H, (EdgeFlags & efEnabled) ? Colour : clInactiveBorder);
  // The inner rectangle shrinks after each frame except the last, so the frames nest instead of
  // overwriting one another.
  int32_t IX = X, IY = Y, IW = W, IH = H;
  if (EdgeFlags & efModal) {
    Edge(X, Y, W, H, EDGE_RAISED, BF_RECT);
    FillRectangle(X + 2, Y + 2, W - 4, 1, clBtnFace);
    // X + 2 + W - 5 is X + W - 3, the column just inside the two-pixel raised edge. Together the
    // four fills make a one-pixel ring in the face colour, hence the inset of 3 below.
    FillRectangle(X + 2 + W - 5, Y + 2, 1, H - 4, clBtnFace);
    FillRectangle(X + 2, Y + 2 + H - 5, W - 4, 1, clBtnFace);
    FillRectangle(X + 2, Y + 2, 1, H - 4, clBtnFace);
    IX = X + 3, IY = Y + 3, IW = W - 6, IH = H - 6;
  }
  // The client edge takes precedence: with both flags set, the static edge is not drawn.
  if (EdgeFlags & efClient) {
    Edge(IX, IY, IW, IH, EDGE_SUNKEN, BF_RECT);
    IX += 2, IY += 2, IW -= 4, IH -= 4;
  } else if (EdgeFlags & efStatic) {
    Edge(IX, IY, IW, IH, BDR_SUNKENOUTER, BF_RECT);
    IX += 1, IY += 1, IW -= 2, IH -= 2;
  }
  if (EdgeFlags & efSingle) {
    GetPen().Color = clBlack;
    GetPen().Style = psSolid;
    GetPen().Width = 1;
    // A filled brush would wipe out the background painted above.
    GetBrush().Style = bsClear;
    DrawRectangle(IX, IY, IW, IH);
  }
  // The outer rectangle is passed on, not the shrunken one, because BoxScrollBars subtracts the
  // edge width itself.
  BoxScrollBars(X, Y, W, H, EdgeFlags, ScrollBars);
}

// ---- Control kinds -------------------------------------------------------------------------------

void TWindowsLook::DrawComponent(int32_t X, int32_t Y, int32_t W, int32_t H) {
  FillRectangle(X, Y, W, H, clBtnFace);
  Edge(X, Y, W, H, BDR_RAISEDINNER, BF_RECT);
}

// Draws a push button face. Flat is tested first and overrides the other flags: it adds only a
// thin raised line and no fill, so what lies underneath stays visible.
void TWindowsLook::DrawButtonFace(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags) {
  if (ButtonFlags & bfFlat) {
    Edge(X, Y, W, H, BDR_RAISEDINNER, BF_RECT);
    return;
  }
  // The black frame of a default button takes one pixel on each side, and the raised face is drawn
  // inside it.
  if (ButtonFlags & bfDefault) {
    GetPen().Color = clBlack;
    GetPen().Style = psSolid;
    GetPen().Width = 1;
    GetBrush().Style = bsClear;
    DrawRectangle(X, Y, W, H);
    X += 1, Y += 1, W -= 2, H -= 2;
  }
  FrameControl(X, Y, W, H, DFC_BUTTON, DFCS_BUTTONPUSH | ((ButtonFlags & bfPushed) ? DFCS_PUSHED : 0));
}

// Translates direction numbers into arrow kinds: 0 combo box, 1 down, 2 left, 3 right. Every other
// value means up, for which the callers here pass 4.
void TWindowsLook::DrawScrollButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags,
                                    int32_t Direction) {
  uint32_t Kind;
  switch (Direction) {
    case 0:
      Kind = DFCS_SCROLLCOMBOBOX;
      break;
    case 1:
      Kind = DFCS_SCROLLDOWN;
      break;
    case 2:
      Kind = DFCS_SCROLLLEFT;
      break;
    case 3:
      Kind = DFCS_SCROLLRIGHT;
      break;
    default:
      Kind = DFCS_SCROLLUP;
      break;
  }
  FrameControl(X, Y, W, H, DFC_SCROLL, Kind | ((ButtonFlags & bfPushed) ? DFCS_PUSHED : 0));
}

void TWindowsLook::DrawLabel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TWindowsLook::DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TWindowsLook::DrawTreeView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                                int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TWindowsLook::DrawListView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                                int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TWindowsLook::DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags, int32_t ScrollBars) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, ScrollBars);
}

void TWindowsLook::DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t,
                              int32_t ButtonFlags) {
  DrawButtonFace(X, Y, W, H, ButtonFlags);
}

// Shared by check boxes and radio buttons, which differ only in Kind. A push-like control becomes
// a plain button face with no box or mark.
void TWindowsLook::CheckMark(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeFlags,
                             int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike, uint32_t Kind) {
  if (PushLike) {
    DrawButtonFace(X, Y, W, H, 0);
    return;
  }
  const bool Rtl = IsRightToLeft();
  // Alignment 0 puts the box on the right and 1 on the left; right-to-left layout swaps the two.
  const int32_t BoxX = ((!Rtl && Alignment == 0) || (Rtl && Alignment == 1)) ? X + W - BoxSize : X;
  // Centres the box vertically: a height of 17 and a box of 13 leave 2 pixels above.
  const int32_t BoxY = Y + (H - BoxSize) / 2;
  FillRectangle(X, Y, W, H, Colour);
  FrameControl(BoxX, BoxY, BoxSize, BoxSize, DFC_BUTTON,
               Kind | (Checked ? DFCS_CHECKED : 0) | ((EdgeFlags & efEnabled) ? 0 : DFCS_INACTIVE));
}

void TWindowsLook::DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor Colour,
                                int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike) {
  CheckMark(X, Y, W, H, Colour, EdgeFlags, Alignment, BoxSize, Checked, PushLike, DFCS_BUTTONCHECK);
}

void TWindowsLook::DrawRadioButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor Colour,
                                   int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked,
                                   bool PushLike) {
  CheckMark(X, Y, W, H, Colour, EdgeFlags, Alignment, BoxSize, Checked, PushLike, DFCS_BUTTONRADIO);
}

void TWindowsLook::DrawListBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                               int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight) {
  // Without a positive item height there are no whole items to fit: the box keeps its height.
  if (IntegralHeight && ItemHeight > 0) {
    // Cuts the height to whole items plus both edges. With H = 100, an edge of 2 and items of 13,
    // 96 / 13 gives 7 items, so H becomes 4 + 91 = 95.
    const int32_t EW = GetEdgeWidth(EdgeFlags);
    H = 2 * EW + ItemHeight * ((H - 2 * EW) / ItemHeight);
  }
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 2);
}

void TWindowsLook::DrawComboBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                                int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight, int32_t EditHeight,
                                int32_t Style) {
  // Style 1 shows the edit box with its list permanently below. The list gets the height left
  // under the edit box and is omitted when none remains.
  if (Style == 1) {
    DrawBox(X, Y, W, EditHeight, BorderWidth, Colour, EdgeFlags, 0);
    if (EditHeight < H)
      DrawListBox(X, Y + EditHeight, W, H - EditHeight, BorderWidth, Colour, EdgeFlags, IntegralHeight, ItemHeight);
    return;
  }
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
  const int32_t EW = GetEdgeWidth(EdgeFlags);
  // The drop-down button lies inside the edge, on the right, or on the left in right-to-left
  // layout.
  DrawScrollButton(IsRightToLeft() ? X + EW : X + W - EW - ScrollSize, Y + EW, ScrollSize, H - 2 * EW, 0, 0);
}

void TWindowsLook::DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t Kind,
                                 bool ShowThumb, int32_t ButtonSize) {
  // The sunken edge lies one pixel outside the given rectangle, so the bar itself keeps its full
  // size.
  Edge(X - 1, Y - 1, W + 2, H + 2, BDR_SUNKENOUTER, BF_RECT);
  // Only kinds 0 (horizontal) and 1 (vertical) have buttons; others show the bare trough.
  if (Kind != 0 && Kind != 1) {
    if (W > 0 && H > 0) FillRectangle(X, Y, W, H, ScrollBackground);
    return;
  }
  // A bar without a button length takes square buttons as thick as itself.
  if (ButtonSize <= 0) ButtonSize = Kind == 1 ? W : H;
  ScrollBarArea(X, Y, W, H, Kind == 1, ShowThumb, true, ButtonSize);
}

void TWindowsLook::DrawGroupBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor Colour, int32_t,
                                int32_t FrameTop) {
  FillRectangle(X, Y, W, H, Colour);
  // The frame starts FrameTop lower and loses the same height, so its bottom stays on the
  // control's: H = 100 with FrameTop = 6 gives a 94-pixel frame.
  Edge(X, Y + FrameTop, W, H - FrameTop, EDGE_ETCHED, BF_RECT);
}

void TWindowsLook::DrawBevel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags, int32_t BevelEdges, int32_t BevelInner, int32_t BevelKind,
                             int32_t BevelOuter) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
  if (BevelOuter == 0 && BevelInner == 0) return;
  // For both rings 1 means sunken and 2 raised; another value omits the ring. Outer 1 with inner 2
  // combines into the etched edge.
  uint32_t Kind = 0;
  if (BevelOuter == 1) Kind |= BDR_SUNKENOUTER;
  if (BevelOuter == 2) Kind |= BDR_RAISEDOUTER;
  if (BevelInner == 1) Kind |= BDR_SUNKENINNER;
  if (BevelInner == 2) Kind |= BDR_RAISEDINNER;
  // The mask lets through only the four side bits, so stray bits in BevelEdges cannot switch on
  // the soft or flat style.
  uint32_t Sides = static_cast<uint32_t>(BevelEdges) & BF_RECT;
  if (BevelKind == 2) Sides |= BF_SOFT;
  if (BevelKind == 3) Sides |= BF_FLAT;
  Edge(X, Y, W, H, Kind, Sides);
}

void TWindowsLook::DrawPanel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags, int32_t BevelInner, int32_t BevelOuter, int32_t BevelWidth) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
  // Frames of a given width, each shrinking the rectangle by its width.
  int32_t L = X, T = Y, R = X + W, B = Y + H;
  // L, T, R and B are shared by all calls, so each frame continues where the previous one stopped.
  // An outer bevel of 1, a border of 3 and an inner bevel of 1 end 5 pixels in. The loop stops
  // once the rectangle is used up, however large Width is.
  auto Frame = [&](TColor TopLeft, TColor BottomRight, int32_t Width) {
    for (int32_t I = 0; I < Width && R - L > 0 && B - T > 0; ++I) {
      FillRectangle(L, T, R - L - 1, 1, TopLeft);
      FillRectangle(L, T, 1, B - T - 1, TopLeft);
      FillRectangle(L, B - 1, R - L, 1, BottomRight);
      FillRectangle(R - 1, T, 1, B - T, BottomRight);
      ++L, ++T, --R, --B;
    }
  };
  auto Bevel = [&](int32_t Kind) {
    if (Kind == 1) Frame(clBtnShadow, clBtnHighlight, BevelWidth);
    if (Kind == 2) Frame(clBtnHighlight, clBtnShadow, BevelWidth);
  };
  // The order runs from the outside in: outer bevel, border in the panel colour, inner bevel. A
  // bevel of kind 0 draws nothing and takes no space.
  Bevel(BevelOuter);
  Frame(Colour, Colour, BorderWidth);
  Bevel(BevelInner);
}

void TWindowsLook::DrawGrid(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags, int32_t ScrollBars) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, ScrollBars);
  // A row is a digit's height plus 4: 13-pixel text gives rows of 17.
  const int32_t R = GetTextHeight(u"0", 0, 0) + 4;
  const int32_t I = BorderWidth + GetEdgeWidth(EdgeFlags);
  const bool Rtl = IsRightToLeft();
  // Mirrors a cell about the box in right-to-left layout. With W = 200 and I = 2, the 100-wide
  // cell at 12 starts at X + 86 and ends at X + 186, leaving 14 on the right.
  auto CellX = [&](int32_t CX, int32_t CW) { return Rtl ? X + W - CW - CX - I : X + I + CX; };
  GetBrush().Style = bsClear;
  GetPen().Color = RGB(192, 192, 192);
  GetPen().Style = psSolid;
  GetPen().Width = 1;
  // A sample of two rows and two columns, 12 + 100 wide. The header cells are drawn after the
  // outline and cover part of it.
  DrawRectangle(CellX(0, 112), Y + I, 112, 2 * R);
  DrawButtonFace(CellX(0, 12), Y + I, 12, R, 0);
  DrawButtonFace(CellX(12, 100), Y + I, 100, R, 0);
  DrawButtonFace(CellX(0, 12), Y + I + R, 12, R, 0);
}

void TWindowsLook::DrawSplitter(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) {
  GetPen().Style = psDot;
  FillRectangle(X, Y, W, H, Colour);
  DrawRectangle(X, Y, W, H);
}

void TWindowsLook::DrawControlBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders) {
  FillRectangle(X, Y, W, H, Colour);
  Edge(X, Y, W, H, EDGE_ETCHED, static_cast<uint32_t>(EdgeBorders) & BF_RECT);
}

void TWindowsLook::DrawEdgeBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders) {
  DrawControlBar(X, Y, W, H, Colour, EdgeBorders);
}

// Draws eleven ticks, both ends included, so Length spans ten intervals. Each position is computed
// from the full length, which keeps rounding errors from adding up: Length 25 puts the second tick
// at 2.5, rounded to 2, and the fourth at 7.5, rounded to 8.
void TWindowsLook::TickRow(int32_t Left, int32_t Top, int32_t Length, bool Vertical) {
  GetPen().Color = clBlack;
  GetPen().Style = psSolid;
  GetPen().Width = 0;
  for (int32_t I = 0; I <= 10; ++I) {
    const int32_t At = RoundEven(static_cast<double>(Length) * I / 10);
    if (Vertical) {
      MoveTo(Left, Top + At);
      LineTo(Left + 4, Top + At);
    } else {
      MoveTo(Left + At, Top);
      LineTo(Left + At, Top + 4);
    }
  }
}

void TWindowsLook::DrawTrackBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool EnableSelection,
                                int32_t Orientation, int32_t TickMarks) {
  FillRectangle(X, Y, W, H, Colour);
  auto Channel = [&](int32_t CX, int32_t CY, int32_t CW, int32_t CH) {
    FillRectangle(CX, CY, CW, CH, clWhite);
    Edge(CX, CY, CW, CH, EDGE_SUNKEN, BF_RECT);
  };
  if (Orientation == 0) {
    // TickMarks 1 draws ticks above, 0 below and 2 on both sides. The upper row comes first
    // because it pushes the channel, thumb and lower row down by 6.
    if (TickMarks == 1 || TickMarks == 2) {
      // The ticks line up with the thumb's centre at either end. The 9-pixel thumb at X + 6 is
      // centred on X + 10; for W = 150 the last tick is at X + 139, the centre of a mirrored thumb
      // at X + 135.
      TickRow(X + 10, Y, W - 21, false);
      Y += 6;
    }
    if (EnableSelection)
      Channel(X + 8, Y + 2, W - 16, 16);
    else
      Channel(X + 8, Y + 8, W - 16, 4);
    // A mirrored dialog's track bar starts at its right, its thumb there.
    DrawButtonFace(Mirrored ? X + W - 15 : X + 6, Y, 9, 20, 0);
    if (TickMarks == 0 || TickMarks == 2) TickRow(X + 10, Y + 22, W - 21, false);
    return;
  }
  // The vertical bar repeats the layout with the axes exchanged, ticks on the left shifting X.
  // Mirrored plays no part here.
  if (TickMarks == 1 || TickMarks == 2) {
    TickRow(X, Y + 10, H - 21, true);
    X += 6;
  }
  if (EnableSelection)
    Channel(X + 2, Y + 8, 16, H - 16);
  else
    Channel(X + 8, Y + 8, 4, H - 16);
  DrawButtonFace(X, Y + 6, 20, 9, 0);
  if (TickMarks == 0 || TickMarks == 2) TickRow(X + 22, Y + 10, H - 21, true);
}

void TWindowsLook::DrawProgressBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t Min,
                                   int32_t Max, int32_t Position, bool Smooth) {
  FillRectangle(X, Y, W, H, Colour);
  Edge(X, Y, W, H, BDR_SUNKENOUTER, BF_RECT);
  // A zero Max would divide by zero, so it counts as an empty bar, like position 0.
  const double F = Max == 0 ? 0.0 : static_cast<double>(Position) / Max;
  if (F == 0.0) return;
  if (Smooth) {
    // A position beyond the range fills the bar and no more.
    // A mirrored dialog's bar fills from its right.
    const int32_t Filled = RoundEven((W - 4) * std::clamp(F, 0.0, 1.0));
    // The filling keeps two pixels clear of the border. With W = 104 and half the range, Filled is
    // 50, starting at X + 2, or at X + 52 when mirrored.
    FillRectangle(Mirrored ? X + W - 2 - Filled : X + 2, Y + 2, Filled, H - 4, clHighlight);
    return;
  }
  // Ten blocks with gaps of 2 share the inner width: W = 104 gives D = 8, with blocks at X + 2, X
  // + 12 and so on to X + 92.
  const int32_t D = (W - 4) / 10 - 2;
  int32_t N;
  if (Max == Min)
    N = Position >= Max ? 10 : 0;  // an empty range is full once the position reaches it
  else
    N = RoundEven((static_cast<double>(Position) - Min) * 10 / (static_cast<double>(Max) - Min));
  N = std::clamp(N, 0, 10);  // never more blocks than the bar holds
  // Mirroring reflects each block about the bar's middle, so the first lands at X + W - 2 - D and
  // the row grows leftwards.
  for (int32_t I = 0, BX = X + 2; I < N; ++I, BX += D + 2)
    FillRectangle(Mirrored ? 2 * X + W - BX - D : BX, Y + 2, D, H - 4, clHighlight);
}

void TWindowsLook::DrawUpDown(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) {
  FillRectangle(X, Y, W, H, Colour);
  DrawScrollButton(X, Y, W, H / 2, 0, 4);
  // Halving rounds down, so an odd height leaves one row of the background at the bottom: H = 21
  // makes two buttons of 10.
  DrawScrollButton(X, Y + H / 2, W, H / 2, 0, 1);
}

void TWindowsLook::DrawHeaderSection(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t Style, bool IsFiller) {
  if (Style == 0)
    DrawButtonFace(X, Y, W, H, 0);
  else if (Style == 1)
    Edge(X, Y, W, H, EDGE_ETCHED, IsFiller ? BF_BOTTOM : BF_BOTTOMRIGHT);
}

void TWindowsLook::DrawStatusBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) {
  FillRectangle(X, Y, W, H, Colour);
}

void TWindowsLook::DrawStatusPanel(int32_t X, int32_t Y, int32_t W, int32_t H) {
  Edge(X, Y, W, H, BDR_SUNKENOUTER, BF_RECT);
}

// Styles 0 and 1 are button faces. Style 3 gets an etched line on its right, but only when flat;
// other combinations stay blank.
void TWindowsLook::DrawToolButton(int32_t X, int32_t Y, int32_t W, int32_t H, bool Flat, int32_t Style) {
  if (Style == 0 || Style == 1)
    DrawButtonFace(X, Y, W, H, Flat ? bfFlat : 0);
  else if (Style == 3 && Flat)
    Edge(X, Y, W, H, EDGE_ETCHED, BF_RIGHT);
}

void TWindowsLook::DrawTab(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool Selected, int32_t Style,
                           int32_t TabPosition) {
  if (Style == 1) {
    DrawButtonFace(X, Y, W, H, Selected ? 12 : 0);
    return;
  }
  // In style 2 only the selected tab gets a face.
  if (Style == 2) {
    if (Selected) DrawButtonFace(X, Y, W, H, 12);
    return;
  }
  if (Style != 0) return;
  FillRectangle(X, Y, W, H, Colour);
  // Indexed by TabPosition: 0 top, 1 bottom, 2 left, 3 right. Each entry omits the side that faces
  // the page, so the tab opens onto it.
  static constexpr uint32_t Sides[] = {BF_LEFT | BF_TOP | BF_RIGHT, BF_LEFT | BF_RIGHT | BF_BOTTOM,
                                       BF_LEFT | BF_TOP | BF_BOTTOM, BF_TOP | BF_RIGHT | BF_BOTTOM};
  // A position outside the table draws no edge instead of reading past the array.
  const uint32_t On = TabPosition >= 0 && TabPosition <= 3 ? Sides[TabPosition] : 0;
  Edge(X, Y, W, H, EDGE_RAISED, BF_SOFT | On);
}

void TWindowsLook::DrawTabControl(int32_t X, int32_t Y, int32_t W, int32_t H, TColor) {
  DrawButtonFace(X, Y, W, H, 0);
}

void TWindowsLook::DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t BorderIcons,
                            int32_t BorderStyle, int32_t BorderWidth, int32_t CaptionHeight, bool Focused,
                            bool ShowCaption) {
  const int32_t B = BorderWidth;
  FillRectangle(X, Y, W, H, clBtnFace);
  // Border style 0 has neither edge nor caption, and the form is left in the face colour instead
  // of Colour.
  if (BorderStyle == 0) return;
  Edge(X, Y, W, H, EDGE_RAISED, BF_RECT);
  if (ShowCaption) {
    FillRectangle(X + B, Y + B, W - 2 * B, CaptionHeight, Focused ? clActiveCaption : clInactiveCaption);
    // Buttons are square with 2 pixels above and below: a caption of 19 gives S = 15.
    const int32_t S = CaptionHeight - 4, Top = Y + B + 2;
    const bool Rtl = IsRightToLeft();
    // Starts with the outermost button. For W = 300, B = 4 and S = 15 that is X + 279, or X + 6
    // when mirrored.
    int32_t Left = Rtl ? X + B + 2 : X + W - (B + 2) - S;
    auto Button = [&](int32_t Bit, uint32_t Kind, int32_t Step) {
      // A missing icon takes no space; the next one moves into its place.
      if (!(BorderIcons & Bit)) return;
      FrameControl(Left, Top, S, S, DFC_CAPTION, Kind);
      Left += Rtl ? Step : -Step;
    };
    // The order of the calls sets the places, from the outer edge inwards. The larger step after
    // the close button leaves a gap of 2.
    Button(1, DFCS_CAPTIONCLOSE, S + 2);
    Button(4, DFCS_CAPTIONMAX, S);
    Button(2, DFCS_CAPTIONMIN, S);
    Button(8, DFCS_CAPTIONHELP, S);
  }
  // The client area begins one pixel below the caption, whose height counts even if no caption was
  // drawn. With H = 200, B = 4 and a caption of 19 it starts at Y + 24 and is 172 high.
  FillRectangle(X + B, Y + B + CaptionHeight + 1, W - 2 * B, H - 2 * B - CaptionHeight - 1, Colour);
}

void TWindowsLook::DrawDataModule(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, int32_t, bool) {
  FillRectangle(X, Y, W, H, clBtnFace);
}

void TWindowsLook::DrawFrame(int32_t X, int32_t Y, int32_t W, int32_t H) { FillRectangle(X, Y, W, H, clBtnFace); }

void TWindowsLook::DrawReport(int32_t X, int32_t Y, int32_t W, int32_t H) {
  GetBrush().Color = clWhite;
  GetBrush().Style = bsSolid;
  GetPen().Color = clGray;
  GetPen().Style = psSolid;
  GetPen().Width = 1;
  DrawRectangle(X, Y, W, H);
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterWindowsLook() {
  // The basic looks are registered first if they are not there yet; the test avoids registering
  // them twice.
  if (!FindLookClass("TLook")) RegisterLooks();
  // The factory makes a new object on each call, separate from the shared instance set below.
  RegisterLook({"TWindowsLook", [] { return std::make_unique<TWindowsLook>(); }});
  // Calling this again destroys the previous shared look, so pointers obtained earlier become
  // invalid.
  SharedInstance() = std::make_unique<TWindowsLook>();
}

void UnregisterWindowsLook() {
  SharedInstance().reset();
  UnregisterLook("TWindowsLook");
}

// The caller gets a borrowed pointer: null before registration and after unregistration, and not
// to be deleted.
TWindowsLook* SharedWindowsLook() { return SharedInstance().get(); }

}  // namespace ql
