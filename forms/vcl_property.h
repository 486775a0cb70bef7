// The parsed value of one property of a Delphi or C++Builder form stream, with the names of
// nested values (list and collection items), the font helpers and the pictures held in binary
// data; and the small memory stream that binary property data is read and built with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/streams.h"
#include "forms/rad_property.h"

namespace ql {

class TBitmap;
class TIcon;
class TGraphic;

// Value kinds.
inline constexpr uint8_t vkBinary = 0;
inline constexpr uint8_t vkBoolean = 1;
inline constexpr uint8_t vkCurrency = 2;
inline constexpr uint8_t vkFloat = 3;
inline constexpr uint8_t vkIdent = 4;
inline constexpr uint8_t vkInteger = 5;
inline constexpr uint8_t vkString = 6;  // also a set: its members are in Elements

// Item modes.
inline constexpr uint8_t imPlainValue = 0;
inline constexpr uint8_t imCollectionItems = 1;
inline constexpr uint8_t imListItems = 2;

class TVclProperty : public TRadProperty {
  QL_CLASS(TVclProperty, TRadProperty)

 public:
  TVclProperty();
  ~TVclProperty() override;

  // Inherited slots.
  TColor GetAsColor() override;
  int64_t GetAsInteger() override { return IntegerValue; }
  const TQlPicture* GetAsPicture() override;
  WideString GetAsText() override { return Text; }
  void SetAsColor(TColor Value) override;
  void SetAsInteger(int64_t Value) override { IntegerValue = static_cast<int32_t>(Value); }
  void SetAsPicture(const TQlPicture* Value) override;
  void SetAsText(const WideString& Value) override { Text = Value; }
  AnsiString GetName() const override;
  AnsiString GetPathName() const override;
  AnsiString GetFullName() const override;
  bool IsFontProperty() const override;
  bool IsText() const override { return Kind == vkString; }
  TLinkClass GetLinkClass() const override;
  uint8_t GetFormKind() const override { return fkVclForm; }
  bool IsLocalizable() const override;
  // Both raise "Null field" without a field.
  void AssignToField(TField* Field) override;
  void AssignFromField(const TField* Field) override;

  // Value setters of the reader (the reader sets Kind).
  void SetData(const AnsiString& Value) { Data = Value; }
  void SetBooleanValue(bool Value) { BooleanValue = Value; }
  void SetCurrencyValue(int64_t Value) { CurrencyValue = Value; }
  void SetFloatValue(long double Value) { FloatValue = Value; }

  // List and collection modes.
  bool IsPlain() const { return ItemMode == imPlainValue; }
  void BeginCollection();
  void EndCollection() { ItemMode = imPlainValue; }
  void BeginList();
  void EndList();
  void NextItem();
  void BeginElements();
  void EndElements() { Elements.reset(); }
  void AddElement(const AnsiString& Element);
  // The members of a set value; empty when the value holds none.
  const std::vector<AnsiString>& GetElements() const;
  std::vector<AnsiString>* GetElementList() { return Elements.get(); }

  // Font helpers: the character set of an identifier value by its name.
  uint8_t GetCharset();
  void SetCharset(uint8_t Charset);
  using TRadProperty::GetLocalizedFont;
  TValueFont* GetLocalizedFont(const TFontLink& Link) const { return TRadProperty::GetLocalizedFont(Link, GetTargetFonts()); }
  // The form options of the component's target: 3 when it keeps none.
  uint8_t GetTargetFormOptions() const;

  // Pictures in binary data: a bitmap behind a 4-byte size, an icon without one. Data in another
  // format raises the graphic's own error.
  const TBitmap* GetBitmap();
  void SetBitmap(const TGraphic& Graphic);
  const TIcon* GetIcon();
  void SetIcon(const TGraphic& Graphic);

  AnsiString Data;
  bool BooleanValue = false;
  int64_t CurrencyValue = 0;  // value x 10000
  long double FloatValue = 0;
  int32_t IntegerValue = 0;
  WideString Text;
  uint8_t Kind = vkInteger;
  bool ColorSet = false;
  int32_t ItemIndex = 0;
  int32_t ListDepth = 0;
  uint8_t ItemMode = imPlainValue;
  TVclProperty* Enclosing = nullptr;  // not owned

 private:
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TIcon> FIcon;
  std::unique_ptr<TQlPicture> FPicture;
  std::unique_ptr<std::vector<AnsiString>> Elements;
};

// Character sets by their identifiers ("ANSI_CHARSET", "DEFAULT_CHARSET", ...).
bool IdentToCharset(std::string_view Ident, uint8_t& Charset);
bool CharsetToIdent(uint8_t Charset, AnsiString& Ident);

// The memory stream of binary property data; integers little-endian. Reading past the end raises
// "Stream read error".
class TVclStream : public TMemoryStream {
 public:
  TVclStream() = default;
  explicit TVclStream(AnsiString Bytes) : TMemoryStream(std::move(Bytes)) {}

  AnsiString GetData() const { return DataString(); }
  // Writes the bytes at the position, then moves to 0; nothing for empty bytes.
  void SetData(const AnsiString& Bytes);
  void Rewind() { SetPosition(0); }
  int32_t ReadInteger() { return ReadInt32(); }
  void WriteInteger(int32_t Value) { WriteInt32(Value); }
  // A length byte, then that many 8-bit characters.
  AnsiString ReadShortString();
  // Texts longer than 255 bytes are cut to 255.
  void WriteShortString(std::string_view Value);
  // A length byte (characters), then UTF-16LE.
  WideString ReadShortWideString();
  void WriteShortWideString(WideStringView Value);
};

}  // namespace ql
