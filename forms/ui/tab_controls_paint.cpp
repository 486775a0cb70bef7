// Painting of tab controls, page controls, notebooks and tab sets: the page, the tabs of the strip
// as the layout placed them (the active tab over the page frame) and the scroll buttons.
#include <QBrush>
#include <QImage>
#include <QPainter>

#include "forms/data_components.h"
#include "forms/graph_settings.h"
#include "forms/tab_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintTab(TRadTab& Tab, TLook& Look) {
  TRadCustomTabControl& Control = *Tab.Control;
  ResetGraphCanvas(Control);
  const TTabStyle Style = Control.GetStyle();
  const TTabPosition Position = Control.GetTabPosition();
  const int32_t Margin = Control.Margin;
  // The text box inside the tab, then the tab's own rectangle.
  int32_t TextX = Tab.ViewLeft(), TextY = Tab.ViewTop(), TextW = Tab.Width, TextH = Tab.Height;
  if (Control.IsHorizontal()) {
    TextX += Tab.PadX, TextY += Tab.PadY, TextW -= Tab.PadX, TextH -= Tab.PadY;
  } else {
    TextX += Tab.PadY, TextY += Tab.PadX, TextW -= Tab.PadY, TextH -= Tab.PadX;
  }
  int32_t X = Tab.ViewLeft(), Y = Tab.ViewTop(), W = Tab.Width, H = Tab.Height;
  const bool Active = Tab.IsActive();
  if (Active && (Style == tsButtons || Style == tsFlatButtons)) {
    ++TextX, ++TextY;
  } else if (Active && Style == tsTabs) {
    // The active tab stands out by the margin on every side but the page's.
    X -= Margin, Y -= Margin, W += 2 * Margin, H += 2 * Margin;
    switch (Position) {
      case tpTop:
        H -= Margin, --TextY;
        break;
      case tpBottom:
        H -= Margin, Y += Margin, ++TextY;
        break;
      case tpLeft:
        W -= Margin, --TextX;
        break;
      case tpRight:
        W -= Margin, X += Margin, ++TextX;
        break;
    }
  }
  Look.DrawTab(X, Y, W, H, Control.GetColor(), Active, Style, Position);
  Look.GetBrush().Style = bsClear;
  if (Tab.Link && Tab.Link->NeedsTranslation()) Look.GetFont().Color = GraphSettings().UntranslatedFontColor;
  Look.DrawTextIn(TextX, TextY, TextW, TextH, Tab.GetText(), 0, 0);
}

void PaintScroll(const TRadTabScroll& Scroll, TLook& Look) {
  Look.DrawScrollButton(Scroll.ViewLeft(), Scroll.ViewTop(), Scroll.Width, Scroll.Height, Scroll.Pressed ? bfPushed : 0,
                        Scroll.Direction);
}

void PaintTabControl(TRadCustomTabControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  Look.FillRect(Control.GetViewClientRect(), Control.GetColor());
  const bool Tabs = Control.HasTabs();
  if (Tabs)
    for (int I = 0; I < Control.GetTabCount(); ++I)
      if (TRadTab* Tab = Control.GetTab(I); Tab && Tab->Shown) PaintTab(*Tab, Look);
  if (Control.GetStyle() == tsTabs) {
    // The page: the control less the strip.
    int32_t X = Control.GetViewLeft(), Y = Control.GetViewTop(), W = Control.GetViewWidth(),
            H = Control.GetViewHeight();
    const int32_t Strip = Control.TotalExtent;
    switch (Control.GetTabPosition()) {
      case tpTop:
        Y += Strip, H -= Strip;
        break;
      case tpBottom:
        H -= Strip;
        break;
      case tpLeft:
        X += Strip, W -= Strip;
        break;
      case tpRight:
        W -= Strip;
        break;
    }
    Look.DrawTabControl(X, Y, W, H, Control.GetColor());
  }
  if (!Tabs) return;
  if (TRadTab* Active = Control.GetActiveTab(); Active && Active->Shown) PaintTab(*Active, Look);
  for (const TRadTabScroll* Scroll : {&Control.GetLeftScroll(), &Control.GetRightScroll()})
    if (Scroll->Visible) PaintScroll(*Scroll, Look);
}

void PaintNotebook(TRadNotebook& Notebook, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  Look.GetPen().Color = clBlack;
  Look.GetPen().Style = psDash;
  Look.GetPen().Width = 1;
  Look.GetBrush().Style = bsClear;
  Look.Rectangle(Notebook.GetViewClientRect());
}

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

void RegisterTabControlPainting() {
  RegisterPaintStep<TRadCustomTabControl>(gsPaint, PaintTabControl);
  RegisterPaintStep<TRadNotebook>(gsPaint, PaintNotebook);
  RegisterPaintStep<TRadTabSet>(gsPaint, PaintTabSet);
}

}  // namespace ql
