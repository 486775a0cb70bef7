// Typed component properties: named values of a form component that are remembered but not
// translated (alignment, border style, tab order...), each with a default. The project file
// keeps them as attributes of the component's element, left out while they hold the default.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <vector>

#include "document/items.h"
#include "forms/vcl_types.h"

namespace ql {

class TBooleanProperty : public TProperty {
  QL_CLASS(TBooleanProperty, TProperty)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsDefault() const override { return FValue == FDefault; }
  WideString GetText() const override;  // "0" / "1"
  void SetText(const WideString& Text) override;  // true only for "1"
  void ClearValue() override { FValue = false; }
  void ResetValue() override { FValue = FDefault; }
  void RestoreDefault() override { SetValue(FDefault); }
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override;

  bool GetValue() const { return FValue; }
  bool GetDefault() const { return FDefault; }
  void SetValue(bool Value);
  // Default and value, without notification.
  void SetDefault(bool Value) { FDefault = FValue = Value; }

 private:
  bool FDefault = false;
  bool FValue = false;
};

class TEnumProperty : public TProperty {
  QL_CLASS(TEnumProperty, TProperty)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsDefault() const override { return FValue == FDefault; }
  WideString GetText() const override;  // the value name
  void SetText(const WideString& Text) override;  // a value name, any case; unknown names change nothing
  void ClearValue() override { FValue = 0; }
  void ResetValue() override { FValue = FDefault; }
  void RestoreDefault() override;
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override;

  const TTypeInfo* GetTypeInfo() const { return FTypeInfo; }
  // Raises "Type %s is not an enumeration type" for a set type.
  void SetTypeInfo(const TTypeInfo& TypeInfo);
  int32_t GetValue() const { return FValue; }
  int32_t GetDefault() const { return FDefault; }
  void SetValue(int32_t Value);
  void SetDefault(int32_t Value);

 private:
  void CheckTypeInfo() const;
  int32_t FDefault = 0;
  int32_t FValue = 0;
  const TTypeInfo* FTypeInfo = nullptr;
};

class TIntegerProperty : public TProperty {
  QL_CLASS(TIntegerProperty, TProperty)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsDefault() const override { return FValue == FDefault; }
  WideString GetText() const override;
  // Decimal; anything else raises EConvertError.
  void SetText(const WideString& Text) override;
  void ClearValue() override { FValue = 0; }
  void ResetValue() override { FValue = FDefault; }
  void RestoreDefault() override { SetValue(FDefault); }
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override;

  int32_t GetValue() const { return FValue; }
  int32_t GetDefault() const { return FDefault; }
  void SetValue(int32_t Value);
  void SetDefault(int32_t Value) { FDefault = FValue = Value; }

 private:
  int32_t FDefault = 0;
  int32_t FValue = 0;
};

// A set of up to 256 members; the owner gives the byte size and type right after creation.
class TSetProperty : public TProperty {
  QL_CLASS(TSetProperty, TProperty)

 public:
  using TSetBytes = std::array<uint8_t, 32>;

  void Assign(const TQlObject& Source) override;
  bool IsDefault() const override { return FValue == FDefault; }
  WideString GetText() const override;  // "[a,b]" in ascending member order
  // Names separated by blanks, ",", "[" or "]"; unknown names are skipped.
  void SetText(const WideString& Text) override;
  void ClearValue() override { FValue.fill(0); }
  void ResetValue() override { FValue = FDefault; }
  void RestoreDefault() override { SetBytes(FDefault); }
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override;

  int GetSize() const { return FSize; }
  void SetSize(int Size);  // 1 to 32 bytes
  const TTypeInfo* GetTypeInfo() const { return FTypeInfo; }
  // Raises "Type %s is not an set type" for an enumeration type.
  void SetTypeInfo(const TTypeInfo& TypeInfo);
  // Copies Size bytes of the value into Data.
  void GetValue(void* Data) const;
  // Take Size bytes from Data; the remaining members are empty.
  void SetValue(const void* Data);
  void SetDefault(const void* Data);
  // The first 64 members as bits (bit i = member i).
  uint64_t GetBits() const;
  void SetBits(uint64_t Bits);
  void SetDefaultBits(uint64_t Bits);
  bool Contains(int Member) const;
  void SetFromNames(const std::vector<AnsiString>& Names);

 private:
  void CheckReady() const;
  TSetBytes FromData(const void* Data) const;
  static TSetBytes FromBits(uint64_t Bits);
  void SetBytes(const TSetBytes& Value);
  TSetBytes FDefault{};
  TSetBytes FValue{};
  int FSize = 0;
  const TTypeInfo* FTypeInfo = nullptr;
};

// A text value whose default is always empty.
class TStringProperty : public TProperty {
  QL_CLASS(TStringProperty, TProperty)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsDefault() const override { return FValue.empty(); }
  WideString GetText() const override { return FValue; }
  void SetText(const WideString& Text) override { SetValue(Text); }
  void ClearValue() override { FValue.clear(); }
  void ResetValue() override { FValue.clear(); }
  void RestoreDefault() override { SetValue(WideString()); }
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override;

  const WideString& GetValue() const { return FValue; }
  void SetValue(const WideString& Value);

 private:
  WideString FValue;
};

// Typed properties and links that an item creates for itself: named and attached to the item,
// which owns them through its lists.
template <class P>
P* AddItemProperty(TItem& Item, const char16_t* Name) {
  auto Property = std::make_unique<P>();
  Property->SetName(Name);
  Property->SetParent(&Item);
  return Property.release();
}
TBooleanProperty* AddItemBooleanProperty(TItem& Item, const char16_t* Name, bool Default);
TIntegerProperty* AddItemIntegerProperty(TItem& Item, const char16_t* Name, int32_t Default);
TEnumProperty* AddItemEnumProperty(TItem& Item, const char16_t* Name, const TTypeInfo& TypeInfo, int32_t Default);
TSetProperty* AddItemSetProperty(TItem& Item, const char16_t* Name, const TTypeInfo& TypeInfo, uint64_t Default);
template <class L>
L* AddItemLink(TItem& Item, const char16_t* Name) {
  auto Link = QlCreate<L>();
  Link->SetName(Name);
  Link->SetParent(&Item);
  return Link.release();
}

}  // namespace ql
