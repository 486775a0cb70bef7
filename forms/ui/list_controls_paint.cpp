// Painting of check boxes, radio buttons, list and combo boxes and scroll bars.
#include "forms/list_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintCheckBox(TRadCheckBox& Check, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Check);
  const int32_t Box = 13;
  Call.Look.DrawCheckBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Check.GetAlignment(), Box,
                         Check.GetChecked(), Check.GetPushLike());
  PaintVisibleText(Check, Call.Look, {B.X + Box + 4, B.Y, B.X + B.W, B.Y + B.H}, DT_SINGLELINE | DT_VCENTER);
}

void PaintRadioButton(TRadRadioButton& Radio, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Radio);
  const int32_t Box = 13;
  Call.Look.DrawRadioButton(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Radio.GetAlignment(), Box,
                            Radio.GetChecked(), Radio.GetPushLike());
  PaintVisibleText(Radio, Call.Look, {B.X + Box + 4, B.Y, B.X + B.W, B.Y + B.H}, DT_SINGLELINE | DT_VCENTER);
}

void PaintListBox(TRadCustomListBox& List, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(List);
  TLook& Look = Call.Look;
  Look.DrawListBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, false, 0);
  int32_t Top = B.Y + 1;
  for (int I = 0; I < List.GetItemCount(); ++I) {
    const WideString Item = List.GetItem(I)->GetDisplayText();
    const int32_t Height = Look.GetTextHeight(Item.empty() ? WideString(u" ") : Item, 0, 0);
    Look.DrawText({B.X + 2, Top, B.X + B.W - 1, Top + Height}, Item, DT_SINGLELINE | DT_NOPREFIX, 0);
    Top += Height;
  }
}

void PaintComboBox(TRadCustomComboBox& Combo, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Combo);
  Call.Look.DrawComboBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, false, 0, 0, Combo.GetStyle());
  PaintVisibleText(Combo, Call.Look, {B.X + 1, B.Y, B.X + B.W - 1, B.Y + B.H}, DT_SINGLELINE | DT_VCENTER);
}

void PaintScrollBar(TRadScrollBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawScrollBar(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Bar.GetKind(), false, 0);
}

}  // namespace

void RegisterListControlPainting() {
  RegisterPaintStep<TRadCheckBox>(gsPaint, PaintCheckBox);
  RegisterPaintStep<TRadRadioButton>(gsPaint, PaintRadioButton);
  RegisterPaintStep<TRadCustomListBox>(gsPaint, PaintListBox);
  RegisterPaintStep<TRadCustomComboBox>(gsPaint, PaintComboBox);
  RegisterPaintStep<TRadScrollBar>(gsPaint, PaintScrollBar);
}

}  // namespace ql
