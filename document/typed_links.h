// One link class per value type, each paired with its field class, with typed access to the
// native and effective value and a local value used while the link has no field.
#pragma once

#include <cstdint>
#include <vector>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/geometry.h"
#include "document/fields.h"
#include "document/links.h"

namespace ql {

// How a link reads and writes its value in a field of its type.
namespace link_access {
struct TData {
  static AnsiString Get(const TField& Field) { return Field.GetAsData(); }
  static void Set(TField& Field, const AnsiString& Value) { Field.SetAsData(Value); }
};
struct TBoolean {
  static bool Get(const TField& Field) { return Field.GetAsBoolean(); }
  static void Set(TField& Field, bool Value) { Field.SetAsBoolean(Value); }
};
struct TColorValue {
  static TColor Get(const TField& Field) { return Field.GetAsColor(); }
  static void Set(TField& Field, TColor Value) { Field.SetAsColor(Value); }
};
struct TFontStyleValue {
  static TFontStyles Get(const TField& Field) { return Field.GetAsFontStyle(); }
  static void Set(TField& Field, TFontStyles Value) { Field.SetAsFontStyle(Value); }
};
struct TShortCutValue {
  static uint16_t Get(const TField& Field) { return Field.GetAsShortCut(); }
  static void Set(TField& Field, uint16_t Value) { Field.SetAsShortCut(Value); }
};
// The 8-bit form of a font name is UTF-8 both ways, so that a name in any script survives.
struct TUtf8Text {
  static AnsiString Get(const TField& Field) { return WideToUtf8(Field.GetText()); }
  static void Set(TField& Field, const AnsiString& Value) { Field.SetText(Utf8ToWide(Value)); }
};
// Numbers and enumerations the field keeps as an integer.
template <class T>
struct TOrdinal {
  static T Get(const TField& Field) { return static_cast<T>(Field.GetAsInteger()); }
  static void Set(TField& Field, T Value) { Field.SetAsInteger(Value); }
};
}  // namespace link_access

// What the links of a value type share: a local value that stands in while the link has no
// field, copied by Assign from a link of the same class (TSelf).
template <class TSelf, class T>
class TLocalValueLink : public TLink {
 public:
  void Assign(const TQlObject& Source) override {
    TLink::Assign(Source);
    if (const auto* Other = dynamic_cast<const TSelf*>(&Source)) LocalValue = Other->LocalValue;
  }
  T LocalValue{};
};

// And typed access to the native value and the value shown (the translation's, or the native's),
// through Access; the local value while there is no field.
template <class TSelf, class T, class Access>
class TValueLink : public TLocalValueLink<TSelf, T> {
 public:
  T GetNative() const {
    const TField* Native = this->GetNativeField();
    return Native ? Access::Get(*Native) : this->LocalValue;
  }
  void SetNative(const T& Value) {
    this->ApplyExclusion({});
    if (TField* Native = this->GetNativeField()) Access::Set(*Native, Value);
    else this->LocalValue = Value;
  }
  T GetValue() const {
    const TField* Field = this->GetDisplayField();
    return Field ? Access::Get(*Field) : this->LocalValue;
  }
};

class TBinaryLink : public TValueLink<TBinaryLink, AnsiString, link_access::TData> {
  QL_CLASS(TBinaryLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  bool IsDataLink() const override { return true; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "thumbnail"
  void ReadFromTag(const TQlXmlTag& Tag) override;
};

class TBooleanLink : public TValueLink<TBooleanLink, bool, link_access::TBoolean> {
  QL_CLASS(TBooleanLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void WriteValueAttribute(TQlXmlAttributes& Attributes) const override;
  void ReadValueAttribute(const WideString& Attribute) override;
};

class TColorLink : public TValueLink<TColorLink, TColor, link_access::TColorValue> {
  QL_CLASS(TColorLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void HandleParameter(TParameter& Parameter) override;
  void WriteValueAttribute(TQlXmlAttributes& Attributes) const override;
  void ReadValueAttribute(const WideString& Attribute) override;
  void SetTranslation(TColor Value);
};

class TCurrencyLink : public TLocalValueLink<TCurrencyLink, int64_t> {  // fixed point, four decimals
  QL_CLASS(TCurrencyLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TFloatLink : public TLocalValueLink<TFloatLink, long double> {
  QL_CLASS(TFloatLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TFontLink : public TLink {
  QL_CLASS(TFontLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  TValueFont* GetNative() const;  // nullptr without field
  void SetNative(const TValueFont& Font);
  TValueFont* GetValue() const;
};

// The links of the parts of a font: each takes its part of the translated fonts of a font link.
class TFontColorLink : public TValueLink<TFontColorLink, TColor, link_access::TColorValue> {
  QL_CLASS(TFontColorLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
};

// The name as UTF-8, in and out.
class TFontNameLink : public TValueLink<TFontNameLink, AnsiString, link_access::TUtf8Text> {
  QL_CLASS(TFontNameLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
};

class TFontSizeLink : public TValueLink<TFontSizeLink, int32_t, link_access::TOrdinal<int32_t>> {
  QL_CLASS(TFontSizeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
};

class TFontStyleLink : public TValueLink<TFontStyleLink, TFontStyles, link_access::TFontStyleValue> {
  QL_CLASS(TFontStyleLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
  void SetNativeFromNames(const std::vector<AnsiString>& Names);
  void SetNativeFromStrings(const std::vector<AnsiString>& Names) { SetNativeFromNames(Names); }
  void GetValueNames(std::vector<AnsiString>& Names) const;
  void WriteStyleToStrings(std::vector<AnsiString>& Names) const { GetValueNames(Names); }
};

class TImeLink : public TValueLink<TImeLink, TQlImeMode, link_access::TOrdinal<TQlImeMode>> {
  QL_CLASS(TImeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TIntegerLink : public TLink {
  QL_CLASS(TIntegerLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void HandleParameter(TParameter& Parameter) override;
  int32_t GetNative() const;
  void SetNative(int32_t Value);
  int32_t GetValue() const;
  void SetTranslation(int32_t Value);
  void SetOverride(int32_t Value);
  void ClearOverride();
  int32_t OverrideValue = 0;
  bool Override = false;
  int32_t LocalValue = 0;
  // A width or height: an edit gives it no value below zero.
  bool Size = false;
  // Handed on to the native integer field of the link's row when the row is bound.
  TIntegerValueEvent OnGetValue;
};

// Palm font values (TPRCFonts ordinals).
class TPalmFontLink : public TValueLink<TPalmFontLink, uint8_t, link_access::TOrdinal<uint8_t>> {
  QL_CLASS(TPalmFontLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TPictureLink : public TLink {
  QL_CLASS(TPictureLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  bool IsDataLink() const override { return true; }
  void Assign(const TQlObject& Source) override;
  void HandleParameter(TParameter& Parameter) override;
  TQlPicture* GetNative() const;  // nullptr without field
  void SetNative(const TQlPicture& Picture);
  TQlPicture* GetValue() const;
  bool Loaded = false;
};

class TPointLink : public TLocalValueLink<TPointLink, TPoint> {
  QL_CLASS(TPointLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TReadingOrderLink : public TValueLink<TReadingOrderLink, TReadingOrder, link_access::TOrdinal<TReadingOrder>> {
  QL_CLASS(TReadingOrderLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

class TShortCutLink : public TValueLink<TShortCutLink, uint16_t, link_access::TShortCutValue> {
  QL_CLASS(TShortCutLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void HandleParameter(TParameter& Parameter) override;
};

class TSizeLink : public TLocalValueLink<TSizeLink, TSize> {
  QL_CLASS(TSizeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
};

// Registers the 19 link classes in the class-by-name registry, in the order of the project format.
void RegisterLinkClasses();

}  // namespace ql
