// Painting of the data navigator, the web browser, the gauge, the colour grid and the calendar;
// the data grid paints as a grid, the colour and font lists and combos as list and combo boxes,
// the combo edit as an edit. (The tab set paints with the tab controls.)
#include <QPainter>

#include <vector>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "forms/data_components.h"
#include "forms/ui/component_paint.h"
#include "forms/ui/drawing_helpers.h"

namespace ql {

namespace {

void PaintNavigator(TRadDataNavigator& Navigator, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect Client = Navigator.GetViewClientRect();
  Look.FillRect(Client, Navigator.GetColor());
  static const char* const Glyphs[] = {"DBN_FIRST", "DBN_PRIOR", "DBN_NEXT", "DBN_LAST",   "DBN_INSERT",
                                       "DBN_DELETE", "DBN_EDIT", "DBN_POST", "DBN_CANCEL", "DBN_REFRESH"};
  const std::vector<int> Visible = SetMembers(Navigator.GetVisibleButtons(), nbFirst, nbRefresh);
  if (Visible.empty()) {
    BlackOutline(Look, Client);
    return;
  }
  const int32_t Width = Navigator.GetWidth() / static_cast<int32_t>(Visible.size());
  const int32_t Height = Navigator.GetHeight();
  for (size_t J = 0; J < Visible.size(); ++J) {
    const int32_t Left = Client.Left + static_cast<int32_t>(J) * Width;
    Look.DrawButtonFace(Left, Client.Top, Width, Height, Navigator.GetFlat() ? bfFlat : 0);
    const TQlPicture* Strip = LoadNamedBitmap(Glyphs[Visible[J]]);
    if (!Strip || !Strip->GetGraphic() || !Look.Canvas) continue;
    TBitmapList List;
    List.SetBitmap(GraphicImage(*Strip->GetGraphic()));
    List.SetNumGlyphs(2);
    if (const auto Glyph = List.GetGlyph(0); Glyph && !Glyph->isNull())
      Look.Canvas->drawImage(Left + (Width - Glyph->width()) / 2, Client.Top + (Height - Glyph->height()) / 2,
                             *Glyph);
  }
}

// A white box with a black frame over the client area.
void FramedWhiteClient(TRadControl& Control, TLook& Look) {
  Look.GetPen().Color = clBlack;
  Look.GetPen().Style = psSolid;
  Look.GetBrush().Color = clWhite;
  Look.GetBrush().Style = bsSolid;
  Look.Rectangle(Control.GetViewClientRect());
}

void PaintGauge(TRadGauge& Gauge, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  FramedWhiteClient(Gauge, Look);
  TSize Size;
  Look.GetTextExtent(u"0%", 0, 0, Size);
  Look.TextOut(Gauge.GetViewClientLeft() + (Gauge.GetViewClientWidth() - Size.cx) / 2,
               Gauge.GetViewClientTop() + (Gauge.GetViewClientHeight() - Size.cy) / 2, u"0%", 0);
}

}  // namespace

void RegisterDataComponentPainting() {
  RegisterPaintStep<TRadDataNavigator>(gsPaint, PaintNavigator);
  RegisterPaintStep<TRadWebBrowser>(gsPaint, [](TRadWebBrowser& Browser, const TPaintCall& Call) {
    Call.Inherited();
    Call.Look.FillRect(Browser.GetViewClientRect(), clWhite);
  });
  RegisterPaintStep<TRadGauge>(gsPaint, PaintGauge);
  RegisterPaintStep<TRadColorGrid>(gsPaint, [](TRadColorGrid& Grid, const TPaintCall& Call) {
    Call.Inherited();
    FramedWhiteClient(Grid, Call.Look);
  });
  RegisterPaintStep<TRadCalendar>(gsPaint,
                                  [](TRadCalendar& Calendar, const TPaintCall& Call) { PaintPlainBox(Calendar, Call); });
}

}  // namespace ql
