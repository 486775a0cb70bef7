// Painting of the standard controls: labels, edits, panels, bevels, splitters, images, buttons,
// group boxes, grids.
#include "forms/standard_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintLabel(TRadLabel& Label, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Label);
  Call.Look.DrawLabel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  const TTextLink* Text = Label.GetTextLink();
  PaintVisibleText(Label, Call.Look, Label.GetViewRect(), Text && Text->WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
}

void PaintEdit(TRadCustomEdit& Edit, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Edit);
  Call.Look.DrawEdit(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, static_cast<int32_t>(Edit.GetScrollBars()));
  PaintVisibleText(Edit, Call.Look, {B.X + 1, B.Y, B.X + B.W - 1, B.Y + B.H}, DT_SINGLELINE | DT_VCENTER);
}

void PaintPanel(TRadCustomPanel& Panel, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Panel);
  Call.Look.DrawPanel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Panel.GetBevelInner(), Panel.GetBevelOuter(),
                      Panel.GetBevelWidth());
  PaintVisibleText(Panel, Call.Look, Panel.GetViewRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintBevel(TRadBevel& Bevel, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bevel);
  Call.Look.DrawBevel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges | efTransparent, 15, 0, 0,
                      Bevel.GetStyle() == bsLowered ? 1 : 2);
}

void PaintSplitter(TRadSplitter& Splitter, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Splitter);
  Call.Look.DrawSplitter(B.X, B.Y, B.W, B.H, B.Colour);
}

void PaintImage(TRadImage& Image, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Image);
  Call.Look.DrawImage(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
}

void PaintButton(TRadButton& Button, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Button);
  const int32_t Flags = (Button.GetDefault() ? bfDefault : 0) | (Button.GetFlat() ? bfFlat : 0);
  Call.Look.DrawButton(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Flags);
  PaintVisibleText(Button, Call.Look, Button.GetViewRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintGroupBox(TRadGroupBox& Group, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Group);
  TLook& Look = Call.Look;
  const WideString Caption = Group.GetVisibleText();
  const int32_t TextHeight = Look.GetTextHeight(Caption.empty() ? WideString(u"0") : Caption, 0, 0);
  Look.DrawGroupBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, TextHeight / 2);
  if (!Caption.empty()) {
    TSize Size;
    Look.GetTextExtent(Caption, DT_SINGLELINE, 0, Size);
    Look.FillRectangle(B.X + 8, B.Y, Size.cx + 2, TextHeight, B.Colour);
    PaintVisibleText(Group, Look, {B.X + 9, B.Y, B.X + 9 + Size.cx, B.Y + TextHeight}, DT_SINGLELINE);
  }
}

void PaintGrid(TRadGrid& Grid, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Grid);
  Call.Look.DrawGrid(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, 0);
}

}  // namespace

void RegisterStandardControlPainting() {
  RegisterPaintStep<TRadLabel>(gsPaint, PaintLabel);
  RegisterPaintStep<TRadCustomEdit>(gsPaint, PaintEdit);
  RegisterPaintStep<TRadCustomPanel>(gsPaint, PaintPanel);
  RegisterPaintStep<TRadBevel>(gsPaint, PaintBevel);
  RegisterPaintStep<TRadSplitter>(gsPaint, PaintSplitter);
  RegisterPaintStep<TRadImage>(gsPaint, PaintImage);
  RegisterPaintStep<TRadButton>(gsPaint, PaintButton);
  RegisterPaintStep<TRadGroupBox>(gsPaint, PaintGroupBox);
  RegisterPaintStep<TRadGrid>(gsPaint, PaintGrid);
}

}  // namespace ql
