// One field class per value type, and the field factory that registers them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/geometry.h"
#include "core/pictures.h"
#include "core/translation_enums.h"
#include "document/compact_text.h"
#include "document/fields.h"

namespace ql {

class TEnumNames;

// The Palm OS system fonts (shared with the form component model).
enum TPRCFonts : uint8_t { pfStandard, pfBold, pfLarge, pfSymbol, pfSymbol11, pfSymbol7, pfLED, pfBold12 };
const TEnumNames& PRCFontNames();

// Menu short-cuts as the platform writes them ("Ctrl+O", "Shift+F1", "Num +", "Ctrl+="): the virtual
// key in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000. 0 and empty when not understood.
uint16_t TextToShortCut(WideStringView Text);
WideString ShortCutToText(uint16_t ShortCut);

// What the fields of one value type share: the value, copied by Assign from a field of the same
// class (TSelf), cleared to T's zero, and stored through the change protocol.
template <class TSelf, class T, class TBase = TField>
class TValueField : public TBase {
 public:
  void Assign(const TQlObject& Source) override {
    TBase::Assign(Source);
    if (const auto* Other = dynamic_cast<const TSelf*>(&Source)) FValue = Other->FValue;
  }
  void ClearValue() override { FValue = T(); }

 protected:
  void StoreValue(const T& Value) {
    this->ChangeValue(!(Value == FValue), [&] { FValue = Value; });
  }
  T FValue{};
};

class TBooleanField : public TValueField<TBooleanField, bool> {
  QL_CLASS(TBooleanField, TField)

 public:
  bool GetAsBoolean() const override { return FValue; }
  void SetAsBoolean(bool Value) override { StoreValue(Value); }
  WideString GetText() const override;
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  WideString GetDisplayText() const override;
  void SetDisplayText(const WideString& Text) override;
  int CompareValue(const TField& Other) const override;
};

class TColorField : public TValueField<TColorField, TColor> {
  QL_CLASS(TColorField, TField)

 public:
  TColor GetAsColor() const override { return FValue; }
  void SetAsColor(TColor Value) override { StoreValue(Value); }
  WideString GetText() const override;
  // Raises EConvertError for a text that is neither a colour identifier nor a number.
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  int GetEditOptions() const override { return eoValueList | eoDialog; }
  int CompareValue(const TField& Other) const override;
  void GetValueList(TFieldList& List) const override;
  // The colour dialog, preset with the value (with the native's when the field is null).
  bool Edit() override;
  bool HasEditDialog() const override;
};

class TFontColorField : public TColorField {
  QL_CLASS(TFontColorField, TColorField)

 public:
  WideString GetDisplayName() const override;
};

// The value in fixed point, four decimals.
class TCurrencyField : public TValueField<TCurrencyField, int64_t> {
  QL_CLASS(TCurrencyField, TField)

 public:
  int64_t GetAsCurrency() const override { return FValue; }
  void SetAsCurrency(int64_t Value) override { StoreValue(Value); }
  WideString GetText() const override;
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  int CompareValue(const TField& Other) const override;
};

class TFloatField : public TValueField<TFloatField, long double> {
  QL_CLASS(TFloatField, TField)

 public:
  long double GetAsFloat() const override { return FValue; }
  void SetAsFloat(long double Value) override { StoreValue(Value); }
  WideString GetText() const override;
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  int CompareValue(const TField& Other) const override;
};

class TIntegerField : public TField {
  QL_CLASS(TIntegerField, TField)

 public:
  void Assign(const TQlObject& Source) override;
  // The stored value, passed through OnGetValue when one is set.
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t Value) override;
  WideString GetText() const override;
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  int CompareValue(const TField& Other) const override;
  void ClearValue() override { FValue = 0; }
  WideString GetStoredText() const override;  // the value as set, OnGetValue left out

  TIntegerValueEvent OnGetValue;

 private:
  int32_t FValue = 0;
};

class TFontSizeField : public TIntegerField {
  QL_CLASS(TFontSizeField, TIntegerField)

 public:
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
};

class TShortCutField : public TValueField<TShortCutField, uint16_t> {
  QL_CLASS(TShortCutField, TField)

 public:
  int32_t GetAsInteger() const override { return FValue; }
  uint16_t GetAsShortCut() const override { return FValue; }
  void SetAsInteger(int32_t Value) override { SetAsShortCut(static_cast<uint16_t>(Value)); }
  void SetAsShortCut(uint16_t Value) override { StoreValue(Value); }
  WideString GetText() const override;
  // Unknown or empty text gives 0, never null.
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  int CompareValue(const TField& Other) const override;
};

class TStringField : public TField {
  QL_CLASS(TStringField, TField)

 public:
  void Assign(const TQlObject& Source) override;
  WideString GetText() const override { return FValue.Text(); }
  // The text as GetText gives it, without a copy where it is held as UTF-16; one held in one
  // byte a unit is widened into the start of Buffer, whose room a caller reading many texts keeps.
  WideStringView GetTextView(WideString& Buffer) const { return FValue.View(Buffer); }
  // The units as they are held (one byte a unit, or UTF-16), for readers of either form.
  TCompactText::TUnits GetTextUnits() const { return FValue.Units(); }
  size_t GetTextLength() const { return FValue.size(); }
  bool IsTextEmpty() const { return FValue.empty(); }
  // Cut to the maximum length, then the change protocol.
  void SetText(const WideString& Text) override;
  // SetText for the native of a row just made while Document processes (a scan making rows),
  // when the change protocol only marks the document modified; MaxLength as GetMaxLength gives.
  void SetFirstText(WideStringView Text, int32_t MaxLength, TDocument& Document);
  // SetFirstText's store of a text already cut (not empty) into Block, a pool block of
  // TCompactText::BlockBytes(Text) bytes, for a field just made; the caller marks the
  // document modified.
  void SetFirstTextInBlock(void* Block, WideStringView Text) {
    FValue.AssignInBlock(Block, Text);
    SetNull(false);
    NoteValueStored();
  }
  // As the field's own reader does (the text decoded, then SetText), without copying the text.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // ReadFromTag while the document loads, when the change protocol does nothing: Text (the
  // element's own text) cut to MaxLength (the field's GetMaxLength) is stored. False, and nothing
  // read, for a text with a "#" code, which ReadFromTag decodes against the native.
  bool ReadWhileLoading(WideStringView Text, int32_t MaxLength);
  // ReadWhileLoading for Text, the text of Element, an element of a tree read only to be loaded,
  // where the reader decoded it into a block of its own (a long text, TCompactText::TakesBlockOf
  // its length) that the field keeps whole: the block is taken over from Element (whose text is
  // empty then) instead of copied. False, nothing read, for any other text.
  bool TakeWhileLoading(WideStringView Text, int32_t MaxLength, TQlXmlTag& Element);
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  bool IsString() const override { return true; }
  int GetEditOptions() const override { return eoInline | eoEditCommand | eoLoadSave; }
  WideString EncodeXmlText(const WideString& Text) const override;
  WideString DecodeXmlText(const WideString& Text) const override;
  int CompareValue(const TField& Other) const override;
  void ClearValue() override {
    FValue.clear();
    NoteValueStored();
  }
  // The text and null flag trade places with Text and Null, without the change protocol: a
  // command that empties values keeps the texts and puts them back without copying them.
  void ExchangeValue(TCompactText& Text, bool& Null) noexcept {
    FValue.swap(Text);
    NoteValueStored();
    const bool Was = IsNull();
    SetNull(Null);
    Null = Was;
  }

 private:
  void StoreText(WideStringView Text);
  TCompactText FValue;
};

class TFontNameField : public TStringField {
  QL_CLASS(TFontNameField, TStringField)

 public:
  WideString GetDisplayName() const override;
  int GetEditOptions() const override { return eoValueList; }
  void GetValueList(TFieldList& List) const override;
};

// An ordinal of an enumeration.
class TEnumField : public TField {
  QL_ABSTRACT_CLASS(TEnumField, TField)

 public:
  void Assign(const TQlObject& Source) override;
  int32_t GetAsInteger() const override { return FValue; }
  void SetAsInteger(int32_t Value) override;
  WideString GetText() const override;
  // A value name (any letter case); unknown or empty text gives null.
  void SetText(const WideString& Text) override;
  WideString GetDisplayText() const override;
  int GetEditOptions() const override { return eoValueList; }
  int CompareValue(const TField& Other) const override;
  void ClearValue() override { FValue = 0; }
  void GetValueList(TFieldList& List) const override;

  virtual const TEnumNames& GetEnumTypeInfo() const = 0;
  // Display texts indexed by ordinal.
  virtual std::span<const char16_t* const> GetDisplayTexts() const = 0;

 private:
  int32_t FValue = 0;
};

class TImeField : public TEnumField {
  QL_CLASS(TImeField, TEnumField)

 public:
  WideString GetDisplayName() const override;
  const TEnumNames& GetEnumTypeInfo() const override;
  std::span<const char16_t* const> GetDisplayTexts() const override;
};

class TPalmFontField : public TEnumField {
  QL_CLASS(TPalmFontField, TEnumField)

 public:
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  const TEnumNames& GetEnumTypeInfo() const override;
  std::span<const char16_t* const> GetDisplayTexts() const override;
};

class TReadingOrderField : public TEnumField {
  QL_CLASS(TReadingOrderField, TEnumField)

 public:
  WideString GetDisplayName() const override;
  const TEnumNames& GetEnumTypeInfo() const override;
  std::span<const char16_t* const> GetDisplayTexts() const override;
};

class TSetField : public TField {
  QL_ABSTRACT_CLASS(TSetField, TField)
};

class TFontStyleField : public TValueField<TFontStyleField, TFontStyles, TSetField> {
  QL_CLASS(TFontStyleField, TSetField)

 public:
  TFontStyles GetAsFontStyle() const override { return FValue; }
  void SetAsFontStyle(TFontStyles Value) override { StoreValue(Value); }
  WideString GetText() const override;  // "[fsBold,fsItalic]"
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  int GetEditOptions() const override { return eoDialog; }
  int CompareValue(const TField& Other) const override;
};

class TPointField : public TValueField<TPointField, TPoint> {
  QL_CLASS(TPointField, TField)

 public:
  TPoint GetAsPoint() const override { return FValue; }
  void SetAsPoint(const TPoint& Value) override { StoreValue(Value); }
  WideString GetText() const override;  // "x; y"
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  int CompareValue(const TField& Other) const override;
};

class TSizeField : public TValueField<TSizeField, TSize> {
  QL_CLASS(TSizeField, TField)

 public:
  TSize GetAsSize() const override { return FValue; }
  void SetAsSize(const TSize& Value) override { StoreValue(Value); }
  WideString GetText() const override;  // "cx; cy"
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  int CompareValue(const TField& Other) const override;
};

class TFontField : public TField {
  QL_CLASS(TFontField, TField)

 public:
  TFontField();
  ~TFontField() override;
  void Assign(const TQlObject& Source) override;
  TValueFont* GetAsFont() const override { return FFont.get(); }
  void SetAsFont(const TValueFont* Value) override;
  WideString GetText() const override;
  // Parses into the font without notification.
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  WideString GetDisplayText() const override;  // "(" text ")"
  // The display text, or the text without its parentheses.
  void SetDisplayText(const WideString& Text) override;
  bool IsDataType() const override { return true; }
  int GetEditOptions() const override { return eoDialog; }
  // The font dialog, preset with the font (with the native's when the field is null).
  bool Edit() override;
  bool HasEditDialog() const override;
  int CompareValue(const TField& Other) const override;
  void ClearValue() override;

 private:
  std::unique_ptr<TValueFont> FFont;
};

class TDataField : public TField {
  QL_ABSTRACT_CLASS(TDataField, TField)

 public:
  bool IsData() const override { return true; }
  virtual bool IsDataStored() const { return true; }
  // The data as two-digit upper-case hexadecimal (only while IsDataStored).
  void WriteToXml(TQlXmlFile& File, WideStringView ElementName, const TQlXmlAttributes* Attributes) const override;
  // The tag's hexadecimal text (white space ignored) through SetAsData.
  void ReadFromTag(const TQlXmlTag& Tag) override;
};

class TBinaryField : public TDataField {
  QL_CLASS(TBinaryField, TDataField)

 public:
  void Assign(const TQlObject& Source) override;
  AnsiString GetAsData() const override { return FData; }
  void SetAsData(const AnsiString& Value) override;
  WideString GetText() const override;
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  WideString GetDisplayText() const override;
  bool IsDataType() const override { return true; }
  int GetEditOptions() const override { return eoLoadSave; }
  bool IsDataStored() const override { return FSummary.empty(); }
  int CompareValue(const TField& Other) const override;
  void ClearValue() override { FData.clear(); }

  const AnsiString& GetSummary() const { return FSummary; }
  // Restores the "thumbnail" of a loaded native: summary and data both become Text, the null
  // flag is cleared, without notification.
  void SetSummaryData(const AnsiString& Text);

 private:
  AnsiString FData;
  AnsiString FSummary;
};

// Up to 11 bytes: every byte as two upper-case hex digits; longer: the first 8, "..." and the last 3.
AnsiString MakeBinarySummary(std::string_view Data);

class TPictureField : public TDataField {
  QL_CLASS(TPictureField, TDataField)

 public:
  TPictureField();
  ~TPictureField() override;
  void Assign(const TQlObject& Source) override;
  AnsiString GetAsData() const override;  // the stored form
  void SetAsData(const AnsiString& Value) override;
  const TGraphic* GetAsPicture() const override { return FPicture->GetGraphic(); }
  void SetAsPicture(const TGraphic* Value) override;
  TQlPicture* GetAsQlPicture() const override { return FPicture.get(); }
  void SetAsQlPicture(const TQlPicture* Value) override;
  WideString GetText() const override;  // "[Picture]" with a graphic
  void SetText(const WideString& Text) override;
  WideString GetDisplayName() const override;
  bool IsDataType() const override { return true; }
  int GetEditOptions() const override { return eoEditCommand | eoLoadSave; }
  bool CanUseClipboard() const override;
  // Raises "Invalid graphic format" when the file's graphic is not of the native's class.
  void LoadFromFile(const std::filesystem::path& FileName) override;
  void SaveToFile(const std::filesystem::path& FileName) const override;
  int CompareValue(const TField& Other) const override;
  void ClearValue() override { FPicture->Clear(); }

 private:
  std::unique_ptr<TQlPicture> FPicture;
};

// The registry of field classes, in registration order.
class TFieldFactory {
 public:
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  TFieldClass GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }
  bool IsDataTypeAt(int Index) const;
  // Raises "Field %s has allready been registered" for a class registered already.
  void Register(TFieldClass FieldClass);

 private:
  std::vector<TFieldClass> FClasses;
};

TFieldFactory& FieldFactory();
void ResetFieldFactory();
// Enters the class in the factory and in the class-by-name registry.
void RegisterFieldClass(TFieldClass FieldClass);
// The fields unit's start-up: the 19 field classes in the order of the project format.
void RegisterFieldClasses();

}  // namespace ql
