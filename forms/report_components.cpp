/*
 * Sets up the report controls' properties, default sizes and display names. The one with layout
 * logic is the custom text control, which resizes itself to its text, or to its data field's name
 * while it has no text.
 */
#include "forms/report_components.h"

#include "forms/forms_strings.h"

namespace ql {

WideString TRadQuickRep::GetDisplayName() const { return res::SQuickRep; }

TRadQRBand::TRadQRBand() {
  FBandType = AddEnumProperty(u"BandType", TypeInfoQRBandType(), rbTitle);
  SetDefaultSize(640, 480);
}

WideString TRadQRBand::GetDisplayName() const { return res::SQRBand; }

TRadQRControl::TRadQRControl() {
  SetDefaultColor(clWhite);
  SetDefaultSize(32, 13);
}

TRadQRCustomText::TRadQRCustomText() {
  FDataField = AddProperty<TStringProperty>(u"DataField");
  GetTextLinkField()->Painted = true;
}

// The base method runs first because the text measurements are read after it. Without auto size
// its result stands.
void TRadQRCustomText::AdjustSize() {
  TRadQRControl::AdjustSize();
  if (!GetAutoSize()) return;
  TTextLink* Text = GetTextLink();
  TSize Size{Text->TextWidth, Text->TextHeight};
  // A control bound to a field but without text of its own is sized by the field name.
  if (Text->IsNull() && !GetDataField().empty()) Size = GetTextExtent(GetDataField(), 0);
  // The measurements are in screen pixels, while the overrides take form units, so both are
  // converted.
  OverrideWidth(ScreenToFormX(Size.cx));
  OverrideHeight(ScreenToFormY(Size.cy));
}

WideString TRadQRLabel::GetDisplayName() const { return res::SQRLabel; }
WideString TRadQRMemo::GetDisplayName() const { return res::SQRMemo; }
WideString TRadQRRichText::GetDisplayName() const { return res::SQRRichText; }
WideString TRadQRShape::GetDisplayName() const { return res::SQRShape; }
WideString TRadQRLine::GetDisplayName() const { return res::SQRLine; }
WideString TRadQRVerticalDivider::GetDisplayName() const { return res::SQRVerticalDivider; }
WideString TRadQRImage::GetDisplayName() const { return res::SQRImage; }
WideString TRadQRPreview::GetDisplayName() const { return res::SQRPreview; }

}  // namespace ql
