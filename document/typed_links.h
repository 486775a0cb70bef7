// One link class per value type, each paired with its field class, with typed access to the
// native and effective value and a local value used while the link has no field.
#pragma once

#include <cstdint>
#include <vector>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/small_utils.h"
#include "document/links.h"

namespace ql {

class TBinaryLink : public TLink {
  QL_CLASS(TBinaryLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  bool IsDataLink() const override { return true; }
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "thumbnail"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetNative() const;
  void SetNative(const AnsiString& Data);
  AnsiString GetValue() const;
  AnsiString LocalValue;
};

class TBooleanLink : public TLink {
  QL_CLASS(TBooleanLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void WriteValueAttribute(TQlXmlAttributes& Attributes) const override;
  void ReadValueAttribute(const WideString& Attribute) override;
  bool GetNative() const;
  void SetNative(bool Value);
  bool LocalValue = false;
};

class TColorLink : public TLink {
  QL_CLASS(TColorLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void HandleParameter(TParameter& Parameter) override;
  void WriteValueAttribute(TQlXmlAttributes& Attributes) const override;
  void ReadValueAttribute(const WideString& Attribute) override;
  TColor GetNative() const;
  void SetNative(TColor Value);
  TColor GetValue() const;
  void SetTranslation(TColor Value);
  TColor LocalValue = 0;
};

class TCurrencyLink : public TLink {
  QL_CLASS(TCurrencyLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  int64_t LocalValue = 0;  // fixed point, four decimals
};

class TFloatLink : public TLink {
  QL_CLASS(TFloatLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  long double LocalValue = 0;
};

class TFontLink : public TLink {
  QL_CLASS(TFontLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  TValueFont* GetNative() const;  // nullptr without field
  void SetNative(const TValueFont& Font);
  TValueFont* GetValue() const;
};

// The links of the parts of a font.
class TFontColorLink : public TLink {
  QL_CLASS(TFontColorLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void SetNative(TColor Value);
  TColor GetValue() const;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
  TColor LocalValue = 0;
};

class TFontNameLink : public TLink {
  QL_CLASS(TFontNameLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  // The name as UTF-8, here and in GetValue.
  void SetNative(const AnsiString& Value);
  AnsiString GetValue() const;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
  AnsiString LocalValue;
};

class TFontSizeLink : public TLink {
  QL_CLASS(TFontSizeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void SetNative(int32_t Value);
  int32_t GetValue() const;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
  int32_t LocalValue = 0;
};

class TFontStyleLink : public TLink {
  QL_CLASS(TFontStyleLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void SetNative(TFontStyles Value);
  TFontStyles GetValue() const;
  void CopyFromFontLink(const TFontLink& FontLink);
  void TakeFromFontLink(const TFontLink& FontLink) { CopyFromFontLink(FontLink); }
  void SetNativeFromNames(const std::vector<AnsiString>& Names);
  void SetNativeFromStrings(const std::vector<AnsiString>& Names) { SetNativeFromNames(Names); }
  void GetValueNames(std::vector<AnsiString>& Names) const;
  void WriteStyleToStrings(std::vector<AnsiString>& Names) const { GetValueNames(Names); }
  TFontStyles LocalValue;
};

class TImeLink : public TLink {
  QL_CLASS(TImeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  TQlImeMode GetNative() const;
  void SetNative(TQlImeMode Value);
  TQlImeMode GetValue() const;
  TQlImeMode LocalValue = imDefault;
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
  // Handed on to the native integer field of the link's row when the row is bound.
  TIntegerValueEvent OnGetValue;
};

// Palm font values (TPRCFonts ordinals).
class TPalmFontLink : public TLink {
  QL_CLASS(TPalmFontLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void SetNative(uint8_t Value);
  uint8_t GetValue() const;
  uint8_t LocalValue = 0;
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

class TPointLink : public TLink {
  QL_CLASS(TPointLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  TPoint LocalValue;
};

class TReadingOrderLink : public TLink {
  QL_CLASS(TReadingOrderLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  TReadingOrder GetNative() const;
  void SetNative(TReadingOrder Value);
  TReadingOrder GetValue() const;
  TReadingOrder LocalValue = rorDefault;
};

class TShortCutLink : public TLink {
  QL_CLASS(TShortCutLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  void HandleParameter(TParameter& Parameter) override;
  void SetNative(uint16_t Value);
  uint16_t GetValue() const;
  uint16_t LocalValue = 0;
};

class TSizeLink : public TLink {
  QL_CLASS(TSizeLink, TLink)

 public:
  TFieldClass GetFieldClass() const override;
  void Assign(const TQlObject& Source) override;
  TSize LocalValue;
};

// Registers the 19 link classes in the class-by-name registry, in the order of the project format.
void RegisterLinkClasses();

}  // namespace ql
