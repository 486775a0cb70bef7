// Painting of the list view: its box, and in report style a header row and one row per item
// with its sub-items, in the other styles the item captions one per row.
#include <QPainter>

#include <algorithm>

#include "forms/list_view.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintListView(TRadListView& View, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(View);
  Look.DrawListView(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  const int32_t Left = View.GetViewClientLeft(), Top = View.GetViewClientTop(), CW = View.GetViewClientWidth();
  const TColor FontColour = Look.GetFont().Color;
  const int32_t H = Look.GetTextHeight(u"0", 0, 0);
  auto Text = [&](const TStringLink& Link, int32_t X, int32_t Y) {
    Look.GetFont().Color = TextColourOf(Link, FontColour);
    Look.GetBrush().Style = bsClear;
    Look.TextOut(X, Y, Link.GetDisplayText(), 0);
  };
  // The rows stay inside the list; the header and the box are drawn whole.
  if (Look.Canvas) {
    Look.Canvas->save();
    const TRect Client = View.GetViewClientRect();
    Look.Canvas->setClipRect(QRect(Client.Left, Client.Top, Client.Right - Client.Left, Client.Bottom - Client.Top),
                             Qt::IntersectClip);
  }
  if (View.GetViewStyle() == vsReport) {
    int32_t X = 0;
    for (int I = 0; I < View.GetColumnCount() && X <= CW; ++I) {
      const TRadListColumn* Column = View.GetColumn(I);
      const int32_t Width = Column->GetScreenWidth();
      Look.DrawButtonFace(Left + X, Top, std::min(Width, CW - X), H + 4, 0);
      const WideString Caption = Column->GetCaptionLink()->GetDisplayText();
      Look.GetFont().Color = TextColourOf(*Column->GetCaptionLink(), FontColour);
      Look.GetBrush().Style = bsClear;
      const int32_t TextTop = Top + (H + 4 - Look.GetTextHeight(Caption, 0, 0)) / 2;
      Look.DrawTextIn(Left + X + View.TextMarginX, TextTop, Width, H + 4, Caption, DT_SINGLELINE | DT_NOPREFIX, 0);
      X += Width;
    }
    if (X < CW) Look.DrawButtonFace(Left + X, Top, CW - X, H + 4, 0);
    int32_t Y = Top + H + 7;
    for (int I = 0; I < View.GetItemCount(); ++I) {
      ResetGraphCanvas(View);
      const TRadListItem* Item = View.GetItem(I);
      Text(*Item->GetCaptionLink(), Left + View.TextMarginX, Y);
      // Sub-items stand under the columns after the first; those beyond the last column are left out.
      int32_t ColumnLeft = Left + View.TextMarginX;
      for (int N = 0; N < Item->GetSubItemCount() && N + 1 < View.GetColumnCount(); ++N) {
        ColumnLeft += View.GetColumn(N)->GetScreenWidth();
        Text(*Item->GetSubItem(N), ColumnLeft, Y);
      }
      Y += H + 2;
    }
  } else {
    int32_t Y = Top + View.TextMarginY;
    for (int I = 0; I < View.GetItemCount(); ++I) {
      ResetGraphCanvas(View);
      Text(*View.GetItem(I)->GetCaptionLink(), Left + View.TextMarginX, Y);
      Y += H + 2;
    }
  }
  if (Look.Canvas) Look.Canvas->restore();
  Look.GetFont().Color = FontColour;
}

}  // namespace

void RegisterListViewPainting() { RegisterPaintStep<TRadListView>(gsPaint, PaintListView); }

}  // namespace ql
