// Painting of the component and control bases and of the form.
#include "forms/rad_form.h"
#include "forms/ui/component_paint.h"

namespace ql {

TControlBox::TControlBox(const TRadControl& Control)
    : X(Control.GetViewLeft()),
      Y(Control.GetViewTop()),
      W(Control.GetViewWidth()),
      H(Control.GetViewHeight()),
      Border(Control.GetEffectiveBorderWidth()),
      Colour(Control.GetColor()),
      Edges(Control.GetEdgeFlags()) {}

void PaintVisibleText(const TRadComponent& Component, TLook& Look, const TRect& Rect, uint32_t Format) {
  const WideString Text = Component.GetVisibleText();
  if (Text.empty()) return;
  Look.DrawText(Rect, Text, Format, 0);
}

void PaintTextLink(TRadComponent& Component, TLook& Look, const TTextLink& Link) {
  const WideString Text = Link.GetDisplayText();
  if (Text.empty()) return;
  ResetGraphCanvas(Component);
  TFontData& Font = Look.GetFont();
  if (const auto& Own = Link.GetFont()) Own->AssignToFont(Font);
  uint32_t Format = Link.WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  if (Link.Alignment == 1) Format |= DT_RIGHT;
  if (Link.Alignment == 2) Format |= DT_CENTER;
  const int32_t Left = Link.GetTextLeft(), Top = Link.GetTextTop();
  Look.DrawText({Left, Top, Left + Link.TextWidth, Top + Link.TextHeight}, Text, Format | DT_NOCLIP, 0);
}

namespace {

void ResetComponent(TRadComponent& Component, const TPaintCall& Call) {
  Call.Inherited();
  TFontData Font;
  if (!Call.Look.GetGraphFont(Component, Font)) {
    if (const TRadControl* Control = Component.AsControl()) Control->GetFont().AssignToFont(Font);
    if (Font.Name.empty()) Font.Name = u"Arial";
    if (Font.Size <= 0) Font.Size = 8;
  }
  Call.Look.GetFont() = Font;
}

void PaintComponent(TRadComponent& Component, const TPaintCall& Call) {
  Call.Inherited();
  if (Component.IsNonVisual())
    Call.Look.DrawComponent(Component.GetViewLeft(), Component.GetViewTop(), Component.GetViewWidth(),
                            Component.GetViewHeight());
}

void PaintForm(TRadForm& Form, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Form);
  Call.Look.DrawForm(B.X, B.Y, B.W, B.H, B.Colour, static_cast<int32_t>(Form.GetBorderIcons()),
                     Form.GetFormBorderStyle(), B.Border, Form.GetCaptionHeight(), false, true);
  if (const TTextLink* Title = Form.GetTextLink(); Title && Title->GetPainted()) PaintTextLink(Form, Call.Look, *Title);
}

}  // namespace

void RegisterComponentPainting() {
  RegisterPaintStep<TRadComponent>(gsResetCanvas, ResetComponent);
  RegisterPaintStep<TRadComponent>(gsPaint, PaintComponent);
  RegisterPaintStep<TRadForm>(gsPaint, PaintForm);
}

}  // namespace ql
