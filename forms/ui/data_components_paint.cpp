// Painting of the data, extended, sample, internet and tab-set components.
#include <QBrush>
#include <QImage>
#include <QPainter>

#include "forms/data_components.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// The tab set's background: an 8 x 8 pattern of its colour, dithered with white where column and
// row have the same parity, over the client area; then one downward trapezoid around each tab's
// text (the texts are their links' own).
void PaintTabSet(TRadTabSet& TabSet, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect Client = TabSet.GetViewClientRect();
  const TColor Colour = ColorToRGB(TabSet.GetColor());
  QImage Pattern(8, 8, QImage::Format_RGB32);
  Pattern.fill(QColor(GetRValue(Colour), GetGValue(Colour), GetBValue(Colour)));
  if (TabSet.GetDitherBackground())
    for (int Y = 0; Y < 8; ++Y)
      for (int X = Y % 2; X < 8; X += 2) Pattern.setPixel(X, Y, 0xFFFFFFFF);
  if (Look.Canvas && Client.Right > Client.Left && Client.Bottom > Client.Top)
    Look.Canvas->fillRect(Client.Left, Client.Top, Client.Right - Client.Left, Client.Bottom - Client.Top,
                          QBrush(Pattern));
  for (int I = 0; I < TabSet.GetTabCount(); ++I) {
    const TTextLink* Tab = TabSet.GetTab(I);
    const int32_t Left = Tab->GetTextLeft(), Top = Tab->GetTextTop(), Right = Tab->GetTextRight(),
                  Bottom = Tab->GetTextBottom();
    Look.GetPen().Color = clBlack;
    Look.GetPen().Style = psSolid;
    Look.GetPen().Width = 1;
    Look.GetBrush().Color = clWhite;
    Look.GetBrush().Style = bsSolid;
    const TPoint Points[] = {{Left - TabSet.Slant - 2, Top},
                             {Right + TabSet.Slant + 2, Top},
                             {Right + 2, Bottom},
                             {Left - 2, Bottom}};
    Look.Polygon(Points, 3);
  }
}

}  // namespace

void RegisterDataComponentPainting() { RegisterPaintStep<TRadTabSet>(gsPaint, PaintTabSet); }

}  // namespace ql
