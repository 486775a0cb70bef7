// Painting of check boxes, radio buttons, list and combo boxes and scroll bars.
#include "forms/list_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// Check boxes and radio buttons: the look's box of their kind beside the caption.
template <auto DrawOperation>
void PaintButtonControl(TRadButtonControl& Button, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B = DrawWindowEdges(Button, Call.Look);
  if (Button.BoxTop >= 0 && !Button.GetPushLike()) {
    // A dialog's button: the square where the button's layout put it.
    const TRect Client = Button.GetViewClientRect();
    if (!(B.Edges & 0x10)) Call.Look.FillRect(Client, B.Colour);
    const int32_t Alignment = Button.BoxRight != Button.IsRightToLeft() ? 0 : 1;
    (Call.Look.*DrawOperation)(Client.Left, Client.Top + Button.BoxTop, Client.Right - Client.Left, Button.CheckSize,
                               B.Border, B.Colour, B.Edges, Alignment, Button.CheckSize, Button.GetChecked(), false);
    return;
  }
  (Call.Look.*DrawOperation)(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Button.GetAlignment(), Button.CheckSize,
                             Button.GetChecked(), Button.GetPushLike());
}

void PaintListBox(TRadCustomListBox& List, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(List);
  // A list box of several columns scrolls sideways: its bar runs along its bottom.
  constexpr uint32_t LBS_MULTICOLUMN = 0x200;
  if (List.GetWindowStyle() & LBS_MULTICOLUMN) {
    Call.Look.DrawBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, 1);
    return;
  }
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
  RegisterPaintStep<TRadCheckBox>(gsPaint, [](TRadCheckBox& Check, const TPaintCall& Call) {
    PaintButtonControl<&TLook::DrawCheckBox>(Check, Call);
  });
  RegisterPaintStep<TRadRadioButton>(gsPaint, [](TRadRadioButton& Radio, const TPaintCall& Call) {
    PaintButtonControl<&TLook::DrawRadioButton>(Radio, Call);
  });
  RegisterPaintStep<TRadCustomListBox>(gsPaint, PaintListBox);
  RegisterPaintStep<TRadCustomComboBox>(gsPaint, PaintComboBox);
  RegisterPaintStep<TRadScrollBar>(gsPaint, PaintScrollBar);
}

}  // namespace ql
