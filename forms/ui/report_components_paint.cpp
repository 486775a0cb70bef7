// Painting of the report components: the report page, its bands with their type names, the
// printable controls with their corner marks and the DataField names of report texts.
#include <array>

#include "core/enum_names.h"
#include "forms/report_components.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// Draws report components in the form view through paint steps that RegisterReportPainting
// attaches to their classes for gsPaint. A step calls Call.Inherited() first, so its own drawing
// lies over whatever that call draws, and then works on the look it shares through Call. Pen,
// brush and font are attributes of that look, so a step sets the ones it needs just before it
// draws.
void PaintBand(TRadQRBand& Band, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  Look.GetPen().Color = clSilver;
  Look.GetPen().Style = psDot;
  Look.GetBrush().Color = clWhite;
  Look.GetBrush().Style = bsSolid;
  Look.DrawRectangle(Band.GetViewClientLeft(), Band.GetViewClientTop(), Band.GetViewClientWidth(),
                     Band.GetViewClientHeight());
  Look.GetFont() = TFontData{u"Arial", 6, clGray, {}};
  const WideString Name = Utf8ToWide(TypeInfoQRBandType().Names().NameOf(Band.GetBandType()));
  // The height is measured after the small font is set; with a client bottom of 90 and a text
  // height of 9 the name starts at 79, 2 pixels clear of the edge.
  Look.TextOut(Band.GetViewClientLeft() + 2, Band.GetViewClientBottom() - Look.GetTextHeight(Name, 0, 0) - 2, Name, 0);
}

void PaintPrintable(TRadQRControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect R = Control.GetViewClientRect();
  if (!Control.GetTransparent()) Look.FillRect(R, Control.GetColor());
  Look.GetPen().Color = clBlack;
  Look.GetPen().Style = psSolid;
  Look.GetPen().Width = 1;
  const int32_t L = R.Left, T = R.Top, Ri = R.Right, B = R.Bottom;
  // Right and bottom lie outside the rectangle, so the marks there use Ri - 1 and B - 1: for a
  // right of 80 the arm runs from column 79 to 75.
  const std::array<std::array<TPoint, 3>, 4> Corners = {{
      {{{L, T + 4}, {L, T}, {L + 4, T}}},
      {{{Ri - 1, T + 4}, {Ri - 1, T}, {Ri - 5, T}}},
      {{{Ri - 1, B - 5}, {Ri - 1, B - 1}, {Ri - 5, B - 1}}},
      {{{L, B - 5}, {L, B - 1}, {L + 4, B - 1}}},
  }};
  for (const auto& Corner : Corners) Look.Polyline(Corner, 2);
}

void PaintReportText(TRadQRCustomText& Text, const TPaintCall& Call) {
  Call.Inherited();
  // Without a field name only the inherited drawing remains.
  if (Text.GetDataField().empty()) return;
  Call.Look.GetBrush().Style = bsClear;
  Call.Look.TextOut(Text.GetViewClientLeft(), Text.GetViewClientTop(), Text.GetDataField(), 0);
}

}  // namespace

void RegisterReportPainting() {
  RegisterPaintStep<TRadQuickRep>(gsPaint, [](TRadQuickRep& Report, const TPaintCall& Call) {
    Call.Inherited();
    Call.Look.FillRect(Report.GetViewClientRect(), clWhite);
  });
  RegisterPaintStep<TRadQRBand>(gsPaint, PaintBand);
  RegisterPaintStep<TRadQRControl>(gsPaint, PaintPrintable);
  RegisterPaintStep<TRadQRCustomText>(gsPaint, PaintReportText);
  RegisterPaintStep<TRadQRPreview>(gsPaint,
                                   [](TRadQRPreview& Preview, const TPaintCall& Call) { PaintPlainBox(Preview, Call); });
}

}  // namespace ql
