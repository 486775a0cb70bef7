// Painting of tool buttons and status bars; tool bars paint as edge bars.
#include <QImage>
#include <QPainter>

#include "core/pictures.h"
#include "forms/tool_status_bars.h"
#include "forms/ui/component_paint.h"
#include "forms/ui/drawing_helpers.h"

namespace ql {

namespace {

// The face goes down before the image, since a non-flat face fills the whole box and would cover a
// picture drawn earlier. Styles other than button, check and separator add nothing to the
// inherited painting.
void PaintToolButton(TRadToolButton& Button, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Button);
  const bool Flat = Button.GetToolBar() && Button.GetToolBar()->GetFlat();
  switch (Button.GetStyle()) {
    case tbsButton:
    case tbsCheck: {
      Look.DrawToolButton(B.X, B.Y, B.W, B.H, Flat, Button.GetStyle());
      const TQlPicture* Image = Button.GetImage();
      if (Image && Image->GetGraphic() && Look.Canvas) {
        TBitmapList Transparent;
        Transparent.SetBitmap(GraphicImage(*Image->GetGraphic()));
        if (const auto Glyph = Transparent.GetGlyph(0); Glyph && !Glyph->isNull())
          Look.Canvas->drawImage(B.X + Button.ImageLeft, B.Y + Button.ImageTop, *Glyph);
      }
      break;
    }
    case tbsSeparator:
      // The box is narrowed so that a line on its right side lands mid-button: a width of 8 gives
      // 8 / 2 + 1 = 5.
      Look.DrawToolButton(B.X, B.Y, B.W / 2 + 1, B.H, Flat, Button.GetStyle());
      break;
    default:
      break;
  }
}

void PaintStatusBar(TRadStatusBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Bar);
  Look.DrawStatusBar(B.X, B.Y, B.W, B.H, B.Colour);
  const int32_t Left = Bar.GetViewClientLeft(), Top = Bar.GetViewClientTop(), CW = Bar.GetViewClientWidth();
  // A bar without panels still shows one panel frame across its client width.
  if (Bar.GetPanelCount() == 0) {
    Look.DrawStatusPanel(Left, Top, CW, B.H);
    return;
  }
  int32_t X = 0;
  for (int I = 0; I < Bar.GetPanelCount(); ++I) {
    const TRadStatusPanel* Panel = Bar.GetPanel(I);
    // The last panel takes whatever is left: with a client width of 200 and a first panel of 50, X
    // is 52 and the second panel gets 148.
    const int32_t Width = I + 1 < Bar.GetPanelCount() ? Panel->GetScreenWidth() : CW - X;
    // Each pass changes the brush style and font colour, so the canvas is reset before the next
    // panel.
    ResetGraphCanvas(Bar);
    Look.DrawStatusPanel(Left + X, Top, Width, B.H);
    const WideString Text = Panel->GetDisplayText();
    Look.GetBrush().Style = bsClear;
    Look.GetFont().Color = TextColourOf(*Panel->GetTextLink(), Look.GetFont().Color);
    Look.DrawTextIn(Left + X + 3, Top + (B.H - Look.GetTextHeight(Text, 0, 0)) / 2, Width, B.H, Text, 0, 0);
    // Two pixels stay free between neighbouring panels.
    X += Panel->GetScreenWidth() + 2;
  }
}

}  // namespace

void RegisterToolStatusBarPainting() {
  RegisterPaintStep<TRadToolButton>(gsPaint, PaintToolButton);
  RegisterPaintStep<TRadStatusBar>(gsPaint, PaintStatusBar);
}

}  // namespace ql
