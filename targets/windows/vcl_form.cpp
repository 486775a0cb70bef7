/*
 * Adds the text height and the "Scaled" flag to the general form model and carries them through
 * copying, the project element and the reading of the form's properties.
 */
#include "targets/windows/vcl_form.h"

#include <algorithm>
#include <climits>

#include "core/xml_tag.h"
#include "forms/vcl_property.h"

namespace ql {

// The form's own defaults (border icons system menu, minimize and maximize; border style
// sizeable) are those of a stream's form already.
TVclForm::TVclForm() = default;

void TVclForm::Assign(const TQlObject& Source) {
  TRadForm::Assign(Source);
  if (const auto* Other = dynamic_cast<const TVclForm*>(&Source)) {
    ScaledMet = Other->ScaledMet;
    TextHeight = Other->TextHeight;
  }
}

void TVclForm::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadForm::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"doesscaledexist", ScaledMet, true, false);
  Attributes.WriteInteger(u"textheight", TextHeight, true, 0);
}

void TVclForm::ReadFromTag(const TQlXmlTag& Tag) {
  TRadForm::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  ScaledMet = A.ReadBoolean(u"doesscaledexist", false);
  // Clamped before the cast, so a stored number beyond 32 bits becomes the nearest limit instead
  // of wrapping around.
  TextHeight = static_cast<int32_t>(std::clamp<int64_t>(A.ReadInteger(u"textheight", 0), INT32_MIN, INT32_MAX));
}

void TVclForm::ReadVclProperty(TVclProperty& Property) {
  TRadForm::ReadVclProperty(Property);
  if (Property.GetNameField() == "TextHeight") TextHeight = static_cast<int32_t>(Property.GetAsInteger());
}

// A frame, a report or a form with its own "Scaled" property gives 0, even if TextHeight was read.
int32_t TVclForm::GetScalingTextHeight() const { return GetKind() == fkForm && !ScaledMet ? TextHeight : 0; }

}  // namespace ql
