#include "document/typed_links.h"

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/pictures.h"
#include "core/xml_tag.h"
#include "document/rows.h"
#include "document/typed_fields.h"

namespace ql {

namespace {

// The translation fields that take a part of FontLink's translated fonts: for every translation
// of the font link's row that has a font value, the translation of Link's row at the same index.
template <class Take>
void ForEachTranslatedFont(const TLink& Link, const TFontLink& FontLink, Take&& TakePart) {
  const TRow* Source = FontLink.GetRow();
  const TRow* Row = Link.GetRow();
  if (!Source || !Row) return;
  // Translations are paired by index alone, so the loop ends at the shorter row: with 3
  // translations in the font row and 2 here, only indexes 0 and 1 are handled.
  for (int I = 0; I < Source->GetTranslationCount() && I < Row->GetTranslationCount(); ++I) {
    const TTranslation* From = Source->GetTranslation(I);
    const TField* FromValue = From->GetValue();
    // A translation that holds only a comment has no font to take a part of.
    if (!From->HasContent() || !FromValue || FromValue->IsNull() || !FromValue->GetAsFont()) continue;
    // The target must already have a value field. Translations that are skipped keep what they
    // held; nothing is cleared.
    if (TField* Value = Row->GetTranslation(I)->GetValue()) TakePart(*FromValue->GetAsFont(), *Value);
  }
}

// Borrows a temporary field so that the attribute text has the same form as TColorField::GetText,
// which ReadValueAttribute parses back through SetText.
WideString ColorText(TColor Color) {
  auto Field = QlCreate<TColorField>();
  Field->SetAsColor(Color);
  return Field->GetText();
}

}  // namespace

// ---- TBinaryLink ------------------------------------------------------------------------------

TFieldClass TBinaryLink::GetFieldClass() const { return &TBinaryField::StaticClass(); }

void TBinaryLink::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TLink::WriteAttributes(Attributes);
  const auto* Native = dynamic_cast<const TBinaryField*>(GetNativeField());
  Attributes.WriteString(u"thumbnail", Native ? AsciiToWide(Native->GetSummary()) : WideString(), true, {});
}

// The base must read first, because SetSummaryData then replaces both the summary and the data of
// the native. A non-empty summary also turns IsDataStored off, so the field no longer counts its
// data as stored.
void TBinaryLink::ReadFromTag(const TQlXmlTag& Tag) {
  TLink::ReadFromTag(Tag);
  if (auto* Native = dynamic_cast<TBinaryField*>(GetNativeField()))
    Native->SetSummaryData(WideToAnsi(Tag.Attributes().ReadString(u"thumbnail"), 0));
}

// ---- TBooleanLink -----------------------------------------------------------------------------

TFieldClass TBooleanLink::GetFieldClass() const { return &TBooleanField::StaticClass(); }

// LocalValue acts as the default here: with LocalValue true, a native of false is written and a
// native of true is not. Without a native field GetNative returns LocalValue itself, so nothing is
// written.
void TBooleanLink::WriteValueAttribute(TQlXmlAttributes& Attributes) const {
  const bool Native = GetNative();
  if (Native != LocalValue) Attributes.WriteBoolean(GetAttributeName(), Native, true, LocalValue);
}

// Only the exact text "0" means false; any other text, even an empty one, gives true.
void TBooleanLink::ReadValueAttribute(const WideString& Attribute) { SetNative(Attribute != u"0"); }

// ---- TColorLink -------------------------------------------------------------------------------

TFieldClass TColorLink::GetFieldClass() const { return &TColorField::StaticClass(); }

// The parameter is read before it is overwritten, since it serves as both input and output.
// GetValue comes after SetNative so that a link without a translation hands back the new native.
void TColorLink::HandleParameter(TParameter& Parameter) {
  SetNative(Parameter.GetAsColor());
  if (BuildsTranslation()) Parameter.SetAsColor(GetValue());
}

// Compares colours, not their texts, and passes the text of LocalValue along as the default.
// Changing LocalValue therefore changes which natives are written.
void TColorLink::WriteValueAttribute(TQlXmlAttributes& Attributes) const {
  const TColor Native = GetNative();
  if (Native != LocalValue) Attributes.WriteString(GetAttributeName(), ColorText(Native), true, ColorText(LocalValue));
}

// SetText raises EConvertError for a text that is no colour, and SetNative is then not reached, so
// the native stays as it was.
void TColorLink::ReadValueAttribute(const WideString& Attribute) {
  auto Field = QlCreate<TColorField>();
  Field->SetText(Attribute);
  SetNative(Field->GetAsColor());
}

void TColorLink::SetTranslation(TColor Value) {
  CheckNative();
  if (TField* Field = GetTranslationValue()) Field->SetAsColor(Value);
  else LocalValue = Value;
}

// ---- TCurrencyLink, TFloatLink, TPointLink, TSizeLink -----------------------------------------

TFieldClass TCurrencyLink::GetFieldClass() const { return &TCurrencyField::StaticClass(); }
TFieldClass TFloatLink::GetFieldClass() const { return &TFloatField::StaticClass(); }
TFieldClass TPointLink::GetFieldClass() const { return &TPointField::StaticClass(); }
TFieldClass TSizeLink::GetFieldClass() const { return &TSizeField::StaticClass(); }

// ---- TFontLink and the links of font parts ----------------------------------------------------

TFieldClass TFontLink::GetFieldClass() const { return &TFontField::StaticClass(); }

// The font belongs to the field, so callers must not delete it. Changing it through this pointer
// bypasses SetAsFont.
TValueFont* TFontLink::GetNative() const {
  const TField* Native = GetNativeField();
  return Native ? Native->GetAsFont() : nullptr;
}

// With no native field the font is not kept anywhere, as this link has no LocalValue.
void TFontLink::SetNative(const TValueFont& Font) {
  ApplyExclusion({});
  if (TField* Native = GetNativeField()) Native->SetAsFont(&Font);
}

TValueFont* TFontLink::GetValue() const {
  const TField* Field = GetDisplayField();
  return Field ? Field->GetAsFont() : nullptr;
}

TFieldClass TFontColorLink::GetFieldClass() const { return &TFontColorField::StaticClass(); }

// Only translation values are set; the native colour of this link is left alone.
void TFontColorLink::CopyFromFontLink(const TFontLink& FontLink) {
  ForEachTranslatedFont(*this, FontLink, [](const TValueFont& Font, TField& Value) { Value.SetAsColor(Font.GetColor()); });
}

TFieldClass TFontNameLink::GetFieldClass() const { return &TFontNameField::StaticClass(); }

// The name is passed on as wide text. The UTF-8 conversion concerns only GetNative, SetNative and
// GetValue.
void TFontNameLink::CopyFromFontLink(const TFontLink& FontLink) {
  ForEachTranslatedFont(*this, FontLink, [](const TValueFont& Font, TField& Value) { Value.SetText(Font.GetName()); });
}

TFieldClass TFontSizeLink::GetFieldClass() const { return &TFontSizeField::StaticClass(); }

void TFontSizeLink::CopyFromFontLink(const TFontLink& FontLink) {
  ForEachTranslatedFont(*this, FontLink,
                        [](const TValueFont& Font, TField& Value) { Value.SetAsInteger(Font.GetIntSize()); });
}

TFieldClass TFontStyleLink::GetFieldClass() const { return &TFontStyleField::StaticClass(); }

void TFontStyleLink::CopyFromFontLink(const TFontLink& FontLink) {
  ForEachTranslatedFont(*this, FontLink,
                        [](const TValueFont& Font, TField& Value) { Value.SetAsFontStyle(Font.GetStyle()); });
}

namespace {
// The index is the TFontStyle ordinal, as both methods below cast it, so the order must match that
// enumeration.
const char* const StyleValueNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
}

// Replaces the whole set instead of adding to it. Names must match exactly, letter case included;
// unknown ones are ignored and duplicates have no further effect. "fsBold" and "fsUnderline"
// include ordinals 0 and 2.
void TFontStyleLink::SetNativeFromNames(const std::vector<AnsiString>& Names) {
  TFontStyles Styles;
  for (const AnsiString& Name : Names)
    for (int I = 0; I < 4; ++I)
      if (Name == StyleValueNames[I]) Styles.Include(static_cast<TFontStyle>(I));
  SetNative(Styles);
}

// Names come out in ordinal order, whatever order they were set in.
void TFontStyleLink::GetValueNames(std::vector<AnsiString>& Names) const {
  Names.clear();
  const TFontStyles Styles = GetValue();
  for (int I = 0; I < 4; ++I)
    if (Styles.Contains(static_cast<TFontStyle>(I))) Names.emplace_back(StyleValueNames[I]);
}

// ---- Enumerations -----------------------------------------------------------------------------

TFieldClass TImeLink::GetFieldClass() const { return &TImeField::StaticClass(); }

// The link's value type is uint8_t, so reading keeps only the low 8 bits of the field's integer:
// 258 would read as 2.
TFieldClass TPalmFontLink::GetFieldClass() const { return &TPalmFontField::StaticClass(); }

TFieldClass TReadingOrderLink::GetFieldClass() const { return &TReadingOrderField::StaticClass(); }

// ---- TIntegerLink -----------------------------------------------------------------------------

TFieldClass TIntegerLink::GetFieldClass() const { return &TIntegerField::StaticClass(); }

// A source of another link class gives only what TLink::Assign copies.
void TIntegerLink::Assign(const TQlObject& Source) {
  TLink::Assign(Source);
  if (const auto* Other = dynamic_cast<const TIntegerLink*>(&Source)) {
    OverrideValue = Other->OverrideValue;
    Override = Other->Override;
    LocalValue = Other->LocalValue;
  }
}

void TIntegerLink::HandleParameter(TParameter& Parameter) {
  SetNative(static_cast<int32_t>(Parameter.GetAsInteger()));
  if (BuildsTranslation()) Parameter.SetAsInteger(GetValue());
}

// Ignores any override. A native field with OnGetValue set returns the value that event gives,
// which may differ from the one stored.
int32_t TIntegerLink::GetNative() const {
  const TField* Native = GetNativeField();
  return Native ? Native->GetAsInteger() : LocalValue;
}

void TIntegerLink::SetNative(int32_t Value) {
  ApplyExclusion({});
  if (TField* Native = GetNativeField()) Native->SetAsInteger(Value);
  else LocalValue = Value;
}

// The override comes before translation and native alike. With a native of 100 and an override of
// 80, this returns 80 while GetNative still returns 100, and HandleParameter writes 80 into a
// build.
int32_t TIntegerLink::GetValue() const {
  if (Override) return OverrideValue;
  const TField* Field = GetDisplayField();
  return Field ? Field->GetAsInteger() : LocalValue;
}

// A read-only or shared link ignores the value without an error, though CheckNative has run by
// then.
void TIntegerLink::SetTranslation(int32_t Value) {
  CheckNative();
  if (GetReadOnly() || IsShared()) return;
  if (TField* Field = GetTranslationValue()) Field->SetAsInteger(Value);
  else LocalValue = Value;
}

void TIntegerLink::SetOverride(int32_t Value) {
  OverrideValue = Value;
  Override = true;
  ClearTranslation();
}

// GetValue goes back to the display field, but the translation that SetOverride cleared is not
// restored.
void TIntegerLink::ClearOverride() {
  OverrideValue = 0;
  Override = false;
}

// ---- TPictureLink -----------------------------------------------------------------------------

TFieldClass TPictureLink::GetFieldClass() const { return &TPictureField::StaticClass(); }

void TPictureLink::Assign(const TQlObject& Source) {
  TLink::Assign(Source);
  if (const auto* Other = dynamic_cast<const TPictureLink*>(&Source)) Loaded = Other->Loaded;
}

// Loaded tells whether the last parameter gave a picture that the native accepted. A null picture
// also makes it false and leaves the native untouched.
void TPictureLink::HandleParameter(TParameter& Parameter) {
  // A picture the parser cannot read leaves the link unloaded; the build still writes back.
  try {
    const TQlPicture* Picture = Parameter.GetAsPicture();
    try {
      if (Picture) SetNative(*Picture);
      Loaded = Picture != nullptr;
    } catch (const std::exception&) {
      // Catches a failure to store the picture; the outer handler catches a failure to read it
      // from the parameter.
      Loaded = false;
    }
  } catch (const std::exception&) {
    Loaded = false;
  }
  if (BuildsTranslation()) {
    const TField* Field = GetDisplayField();
    // Runs even when loading failed, so the parameter gets the picture the display field holds, or
    // null without a field.
    Parameter.SetAsPicture(Field ? Field->GetAsQlPicture() : nullptr);
  }
}

TQlPicture* TPictureLink::GetNative() const {
  const TField* Native = GetNativeField();
  return Native ? Native->GetAsQlPicture() : nullptr;
}

void TPictureLink::SetNative(const TQlPicture& Picture) {
  ApplyExclusion({});
  if (TField* Native = GetNativeField()) Native->SetAsQlPicture(&Picture);
}

TQlPicture* TPictureLink::GetValue() const {
  const TField* Field = GetDisplayField();
  return Field ? Field->GetAsQlPicture() : nullptr;
}

// ---- TShortCutLink ----------------------------------------------------------------------------

TFieldClass TShortCutLink::GetFieldClass() const { return &TShortCutField::StaticClass(); }

// The cast keeps the low 16 bits, where the key and the Shift, Ctrl and Alt flags lie: 0x1404F
// becomes 0x404F, which is Ctrl+O.
void TShortCutLink::HandleParameter(TParameter& Parameter) {
  SetNative(static_cast<uint16_t>(Parameter.GetAsInteger()));
  if (BuildsTranslation()) Parameter.SetAsInteger(GetValue());
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterLinkClasses() {
  // The order is part of the project format and is not alphabetical: TPalmFontLink follows
  // TPictureLink. Do not sort the list.
  for (const TQlClass* Class :
       {&TBinaryLink::StaticClass(), &TBooleanLink::StaticClass(), &TColorLink::StaticClass(),
        &TCurrencyLink::StaticClass(), &TFloatLink::StaticClass(), &TFontLink::StaticClass(),
        &TFontColorLink::StaticClass(), &TFontNameLink::StaticClass(), &TFontSizeLink::StaticClass(),
        &TFontStyleLink::StaticClass(), &TImeLink::StaticClass(), &TIntegerLink::StaticClass(),
        &TPictureLink::StaticClass(), &TPalmFontLink::StaticClass(), &TPointLink::StaticClass(),
        &TReadingOrderLink::StaticClass(), &TShortCutLink::StaticClass(), &TSizeLink::StaticClass(),
        &TStringLink::StaticClass()})
    ClassRegistry().Register(*Class);
}

}  // namespace ql
