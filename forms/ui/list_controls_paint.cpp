// Painting of check boxes, radio buttons, list and combo boxes and scroll bars.
#include "forms/list_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintCheckBox(TRadCheckBox& Check, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Check);
  Call.Look.DrawCheckBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Check.GetAlignment(), Check.CheckSize,
                         Check.GetChecked(), Check.GetPushLike());
}

void PaintRadioButton(TRadRadioButton& Radio, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Radio);
  Call.Look.DrawRadioButton(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Radio.GetAlignment(), Radio.CheckSize,
                            Radio.GetChecked(), Radio.GetPushLike());
}

void PaintListBox(TRadCustomListBox& List, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(List);
  Call.Look.DrawListBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, List.GetIntegralHeight(), List.ItemHeight);
}

void PaintComboBox(TRadCustomComboBox& Combo, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Combo);
  Call.Look.DrawComboBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Combo.GetIntegralHeight(), Combo.ItemHeight,
                         Combo.GetEditHeight(), Combo.GetStyle());
}

void PaintScrollBar(TRadScrollBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawScrollBar(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Bar.GetKind(), true, Bar.ArrowSize);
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
