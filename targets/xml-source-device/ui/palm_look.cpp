/*
 * Draws form controls in plain black lines, in two layers. The look's methods receive a rectangle
 * and style values for one control, while the paint steps near the end work on whole forms, alerts
 * and tables, let the inherited painting go first and add their marks on top. Both layers share
 * the pen and brush held by the look, so a routine sets what it relies on before it draws. The
 * registration functions have to run before either layer takes effect.
 */
#include "targets/xml-source-device/ui/palm_look.h"

#include <cmath>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "forms/palm_fonts.h"
#include "forms/standard_controls.h"
#include "forms/ui/painting.h"
#include "targets/xml-source-device/palm_forms.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

void SetPen(TLook& Look, TColor Color, TPenStyle Style, int32_t Width) {
  Look.GetPen().Color = Color;
  Look.GetPen().Style = Style;
  Look.GetPen().Width = Width;
}

// Eleven tick lines of Length pixels, spread from Start over Span (i * Span / 10, rounded).
void Ticks(TLook& Look, bool Horizontal, int32_t Start, int32_t Span, int32_t Across, int32_t Length) {
  SetPen(Look, clBlack, psSolid, 1);
  for (int I = 0; I <= 10; ++I) {
    // Dividing by 10.0 keeps the fraction until the rounding, so errors do not add up: a Span of
    // 79 puts ticks at 0, 8, 16, 24 and so on, the last exactly at 79.
    const int32_t At = Start + static_cast<int32_t>(std::lround(I * Span / 10.0));
    if (Horizontal) {
      Look.MoveTo(At, Across);
      Look.LineTo(At, Across + Length);
    } else {
      Look.MoveTo(Across, At);
      Look.LineTo(Across + Length, At);
    }
  }
}

}  // namespace

// ---- TPalmLook ---------------------------------------------------------------------------------

WideString TPalmLook::GetName() const { return res::SPalmLook; }

int32_t TPalmLook::GetEdgeWidth(int32_t) const { return 0; }

// The component draws its text; a Palm label has no frame.
void TPalmLook::DrawLabel(int32_t, int32_t, int32_t, int32_t, int32_t, TColor, int32_t) {}

void TPalmLook::DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t) {
  SetPen(*this, clBlack, psDot, 1);
  // The clear brush leaves the field's interior as it was; the colour passed in is ignored.
  GetBrush().Style = bsClear;
  DrawRectangle(X, Y, W, H);
}

void TPalmLook::DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                           int32_t EdgeFlags, int32_t ButtonFlags) {
  SetPen(*this, clBlack, psSolid, 1);
  if (ButtonFlags & bfFlat) {
    TLook::DrawButton(X, Y, W, H, BorderWidth, Colour, EdgeFlags, ButtonFlags);
    return;
  }
  GetBrush().Color = Colour;
  GetBrush().Style = bsSolid;
  // RoundRect wants the right and bottom edges where DrawRectangle takes a size. The corners
  // follow the button, 50 by 20 giving 10 and 4, and a side under 5 pixels gives 0.
  RoundRect(X, Y, X + W, Y + H, W / 5, H / 5);
}

void TPalmLook::DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags, int32_t Alignment, int32_t, bool Checked, bool PushLike) {
  const int32_t Scale = PalmScreenScale();
  // The caller's box size is dropped for the font size. The base look and the mark below must use
  // the same value, or the mark would miss the box.
  const int32_t BoxSize = GetFont().Size;
  TLook::DrawCheckBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, Alignment, BoxSize, Checked, PushLike);
  // The mark sits in the box, which the base look puts on the right in a right-to-left document.
  const int32_t Left = IsRightToLeft() ? X + W - BoxSize : X, Top = Y + (H - BoxSize) / 2;
  SetPen(*this, clBlack, psSolid, 2 * Scale);
  const TPoint Mark[] = {{Left + 2 * Scale, Top + 4 * Scale},
                         {Left + 4 * Scale, Top + 6 * Scale},
                         {Left + 9 * Scale, Top + 1 * Scale}};
  Polyline(Mark, 2);
}

void TPalmLook::DrawComboBox(int32_t, int32_t, int32_t, int32_t, int32_t, TColor, int32_t, bool, int32_t, int32_t,
                             int32_t) {}

void TPalmLook::DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t Kind,
                              bool, int32_t) {
  if (Kind != 1) return;
  // Banker's rounding of W / 2 + 0.4: half the width, odd widths rounded up.
  const int32_t Half = static_cast<int32_t>(std::nearbyint(W / 2.0 + 0.4));
  SetPen(*this, clBlack, psClear, 1);
  GetBrush().Color = clBlack;
  GetBrush().Style = bsFDiagonal;
  // The hatched shaft, drawn without an outline. For W 7 and H 40, Half is 4, so it spans Y + 4 to
  // Y + 37, while the arrow bases lie at Y + 3 and Y + 36.
  Rectangle(X, Y + Half, X + W + 1, Y + H - Half + 1);
  SetPen(*this, clBlack, psSolid, 1);
  GetBrush().Color = clBlack;
  GetBrush().Style = bsSolid;
  const int32_t Middle = X + (W - 1) / 2;
  const TPoint Up[] = {{X, Y + Half - 1}, {Middle, Y}, {X + W - 1, Y + Half - 1}};
  Polygon(Up, 2);
  const TPoint Down[] = {{X, Y + H - Half}, {Middle, Y + H - 1}, {X + W - 1, Y + H - Half}};
  Polygon(Down, 2);
}

void TPalmLook::DrawTrackBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool EnableSelection,
                             int32_t Orientation, int32_t TickMarks) {
  FillRectangle(X, Y, W, H, Colour);
  const bool Horizontal = Orientation == 0;
  // Along the bar and across it.
  const int32_t Along = Horizontal ? X : Y;
  const int32_t Length = Horizontal ? W : H;
  int32_t Across = Horizontal ? Y : X;
  // Ticks on the near side take 4 pixels and a gap of 2, so groove and thumb move on by 6. The
  // value 2 gives ticks on both sides and is met again at the end.
  if (TickMarks == 1 || TickMarks == 2) {
    // The first tick, 10 in, meets the middle of the 9-pixel thumb that starts 6 in; the last
    // stands as far from the other end, so a length of 100 gives ticks from 10 to 89.
    Ticks(*this, Horizontal, Along + 10, Length - 21, Across, 4);
    Across += 6;
  }
  SetPen(*this, clBlack, psSolid, 1);
  GetBrush().Color = clWhite;
  GetBrush().Style = bsSolid;
  // Both grooves centre on the 20-pixel thumb: 2 + 16 / 2 and 8 + 4 / 2 are both 10.
  const int32_t Offset = EnableSelection ? 2 : 8;
  const int32_t Thickness = EnableSelection ? 16 : 4;
  if (Horizontal)
    DrawRectangle(Along + 8, Across + Offset, Length - 16, Thickness);
  else
    DrawRectangle(Across + Offset, Along + 8, Thickness, Length - 16);
  // Drawn after the groove so that it covers it. No position is passed in, so the thumb stands at
  // the start of the bar.
  if (Horizontal)
    DrawButtonFace(Along + 6, Across, 9, 20, 0);
  else
    DrawButtonFace(Across, Along + 6, 20, 9, 0);
  if (TickMarks == 0 || TickMarks == 2) Ticks(*this, Horizontal, Along + 10, Length - 21, Across + 22, 4);
}

void TPalmLook::DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor, int32_t, int32_t BorderStyle,
                         int32_t BorderWidth, int32_t, bool, bool) {
  SetPen(*this, PalmFrameColor(), psSolid, BorderWidth);
  GetBrush().Style = bsClear;
  // Both corner values come from the height, 160 giving 22, so the rounding is the same whatever
  // the width.
  if (BorderStyle == 3)
    RoundRect(X, Y, X + W, Y + H, H / 7, H / 7);
  else
    DrawRectangle(X, Y, W, H);
}

// ---- TPalmFormPainter --------------------------------------------------------------------------

namespace {

TFontData PalmFontOf(const TGraph& Graph) {
  TFontData Font;
  uint8_t Type = pfStandard;
  if (const auto* Control = dynamic_cast<const TRadControl*>(&Graph); Control && !dynamic_cast<const TRadForm*>(&Graph))
    Type = Control->GetPalmFont();
  // An alert's message is in the bold font, its buttons in the standard one.
  if (const auto* Component = dynamic_cast<const TRadComponent*>(&Graph);
      Component && dynamic_cast<const TPalmAlert*>(Graph.GetParent()))
    Type = Component->GetTypeName() == "Button" ? pfStandard : pfBold;
  // The font number is checked before the cast; a control with a value above pfBold12 falls back
  // to the standard font.
  AssignPalmFont(Type <= pfBold12 ? static_cast<TPRCFonts>(Type) : pfStandard, Font);
  if (Font.Size <= 0) Font.Size = 8;  // the Palm faces take their size from the face itself
  Font.Color = clBlack;
  return Font;
}

// A named picture at X, Y; none is drawn when the loader has none.
void DrawNamedPicture(TLook& Look, const char* Name, int32_t X, int32_t Y) {
  if (const TQlPicture* Picture = LoadNamedBitmap(Name); Picture && Picture->GetGraphic())
    Look.Draw(X, Y, *Picture->GetGraphic());
}

}  // namespace

bool TPalmLook::GetGraphFont(const TGraph& Graph, TFontData& Font) const {
  Font = PalmFontOf(Graph);
  return true;
}

namespace {

void PaintPalmForm(TPalmForm& Form, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect R = Form.GetViewRect();
  const int32_t Scale = PalmScreenScale();
  if (Scale == 1)
    for (int I = 0; I < Form.GetChildCount(); ++I)
      if (const TRadControl* Control = Form.GetChild(I)->AsControl(); Control && Control->GetTag() == 0xB0000)
        DrawNamedPicture(Look, "PalmGraffiti16", Control->GetViewLeft(), Control->GetViewTop());
  const TTextLink* Title = Form.GetTextLink();
  if (Title && !Title->GetDisplayText().empty()) {
    Look.FillRect({R.Left + Scale, R.Top + Scale, R.Left + Title->TextWidth + Title->TextLeft - Scale,
                   R.Top + 13 * Scale},
                  PalmFrameColor());
    Look.GetPen().Color = PalmFrameColor();
    Look.GetPen().Style = psSolid;
    Look.GetPen().Width = 2 * Scale;
    Look.MoveTo(R.Left, R.Top + 13 * Scale);
    Look.LineTo(R.Right, R.Top + 13 * Scale);
    // The title itself is drawn by its text link, over the bar.
  }
  if (Scale != 1) return;
  // An empty title is enough here, unlike for the bar above. The 1 is widened before the shift so
  // that the mask has 64 bits.
  if (Title && (Form.GetBorderIcons() & (uint64_t(1) << biHelp)))
    if (const TQlPicture* Help = LoadNamedBitmap("PalmFormHelp16"); Help && Help->GetGraphic())
      Look.Draw(R.Left + Title->TextWidth - Help->GetGraphic()->GetWidth() - 4 * Scale, R.Top + 2 * Scale,
                *Help->GetGraphic());
}

void PaintPalmAlert(TPalmAlert& Alert, const TPaintCall& Call) {
  Call.Inherited();
  static const char* const Icons[] = {"PalmInfo16", "PalmConf16", "PalmWarn16", "PalmErr16"};
  const int32_t Scale = PalmScreenScale();
  // The alert type indexes the table, so the order of the names matters; a type of 4 or more gets
  // no picture.
  if (Scale == 1 && Alert.AlertType < 4)
    DrawNamedPicture(Call.Look, Icons[Alert.AlertType], Alert.GetViewLeft() + 10 * Scale,
                     Alert.GetViewTop() + 20 * Scale);
}

void PaintPalmTable(TRadPalmTable& Table, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect R = Table.GetViewRect();
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  SetPen(Look, clBlack, psSolid, 1);
  const int32_t Columns = Table.GetColCount(), Rows = Table.GetRowCount();
  // Starting at 1 leaves out the outer edge. The column width is a whole number and the last
  // column takes the remainder: 100 pixels in 3 columns put lines at 33 and 66.
  for (int32_t I = 1; Columns > 0 && I < Columns; ++I) {
    Look.MoveTo(R.Left + I * (W / Columns), R.Top);
    Look.LineTo(R.Left + I * (W / Columns), R.Bottom);
  }
  for (int32_t I = 1; Rows > 0 && I < Rows; ++I) {
    Look.MoveTo(R.Left, R.Top + I * (H / Rows));
    Look.LineTo(R.Right, R.Top + I * (H / Rows));
  }
}

}  // namespace

void RegisterPalmPainting() {
  RegisterPaintStep<TPalmForm>(gsPaint, PaintPalmForm);
  RegisterPaintStep<TPalmAlert>(gsPaint, PaintPalmAlert);
  RegisterPaintStep<TRadPalmTable>(gsPaint, PaintPalmTable);
}

void RegisterPalmLook() {
  // The string is the key that UnregisterPalmLook passes too, so both must change together.
  RegisterLook({"TPalmLook", [] { return std::make_unique<TPalmLook>(); }});
}

void UnregisterPalmLook() { UnregisterLook("TPalmLook"); }

}  // namespace ql
