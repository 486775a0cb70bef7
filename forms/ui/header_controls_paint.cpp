// Painting of the header control: one section face per section from the left, then an empty
// face up to the client width. The Windows 3.1 header paints as a panel whose section texts are
// its text links.
#include "forms/header_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

void PaintHeaderControl(TRadHeaderControl& Header, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const int32_t Left = Header.GetViewClientLeft(), Top = Header.GetViewClientTop();
  const int32_t CW = Header.GetViewClientWidth(), CH = Header.GetViewClientHeight();
  auto Face = [&](int32_t X, int32_t Width, const TRadHeaderSection* Section) {
    ResetGraphCanvas(Header);
    Look.DrawHeaderSection(Left + X, Top, Width, CH, Header.GetStyle(), Section == nullptr);
    if (!Section) return;
    const WideString Text = Section->GetDisplayText();
    Look.GetBrush().Style = bsClear;
    Look.GetFont().Color = TextColourOf(*Section->GetTextLink(), Look.GetFont().Color);
    Look.DrawTextIn(Left + X + 4, Top + (CH - Look.GetTextHeight(Text, 0, 0)) / 2, Width, CH, Text, 0, 0);
  };
  int32_t X = 0;
  for (int I = 0; I < Header.GetSectionCount(); ++I) {
    const TRadHeaderSection* Section = Header.GetSection(I);
    Face(X, Section->GetScreenWidth(), Section);
    X += Section->GetScreenWidth();
  }
  if (X < CW) Face(X, CW - X, nullptr);
}

}  // namespace

void RegisterHeaderControlPainting() { RegisterPaintStep<TRadHeaderControl>(gsPaint, PaintHeaderControl); }

}  // namespace ql
