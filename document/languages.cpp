/*
 * Adds to a project language a pseudo flag, copied and stored after the base class's own data, and
 * an optional column that a registered factory makes.
 */
#include "document/languages.h"

#include "core/view_hooks.h"
#include "core/xml_tag.h"

namespace ql {

namespace {

// Built on the first call, so a factory can be set even during static initialization.
TTranslationColFactory& ColumnFactory() {
  static TTranslationColFactory Factory;
  return Factory;
}

}  // namespace

void SetTranslationColFactory(TTranslationColFactory Factory) { ColumnFactory() = std::move(Factory); }

TLanguage::TLanguage() {
  // A language constructed before a factory is set stays without a column.
  if (ColumnFactory()) FColumn = ColumnFactory()(*this);
}

TLanguage::~TLanguage() = default;

void TLanguage::Assign(const TQlObject& Source) {
  TQlProjectLanguage::Assign(Source);
  if (const auto* Language = dynamic_cast<const TLanguage*>(&Source)) FPseudo = Language->FPseudo;
}

void TLanguage::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlProjectLanguage::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"pseudo", FPseudo, true, false);
}

void TLanguage::ReadFromTag(const TQlXmlTag& Tag) {
  TQlProjectLanguage::ReadFromTag(Tag);
  FPseudo = Tag.Attributes().ReadBoolean(u"pseudo", false);
}

void TLanguage::SetColumnVisible(bool Visible) {
  if (FColumn) FColumn->SetVisible(Visible);
}

int32_t TLanguage::GetColumnWidth() const { return FColumn ? FColumn->GetWidth() : 0; }

void TLanguage::SetColumnWidth(int32_t Width) {
  // Widths below 1 become 1: both 0 and -5 set 1.
  if (FColumn) FColumn->SetWidth(Width < 1 ? 1 : Width);
}

}  // namespace ql
