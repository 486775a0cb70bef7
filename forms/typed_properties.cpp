/*
 * Keeps a typed value beside its default and converts it to and from text and XML attributes. The
 * value setters share one sequence: mark the property used, stop if the value is equal, store it,
 * clear the unassigned flag, then call Changed. Setting a default bypasses that sequence, so an
 * item can create its properties without notifying anyone. Enumerations and sets need type
 * information before they accept a value or a default, and the helpers at the end supply it in the
 * required order.
 */
#include "forms/typed_properties.h"

#include <algorithm>
#include <cstring>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

// --- TBooleanProperty ---

void TBooleanProperty::Assign(const TQlObject& Source) {
  TProperty::Assign(Source);
  // Copies the value straight into the field, without SetValue, and leaves this property's own
  // default alone. A source of another type leaves the value unchanged.
  if (const auto* P = dynamic_cast<const TBooleanProperty*>(&Source)) FValue = P->FValue;
}

WideString TBooleanProperty::GetText() const { return FValue ? u"1" : u"0"; }

void TBooleanProperty::SetText(const WideString& Text) { SetValue(Text == u"1"); }

void TBooleanProperty::SetValue(bool Value) {
  // Marked before the comparison, so setting the value it already has still counts as use.
  MarkUsed();
  if (Value == FValue) return;
  FValue = Value;
  SetUnassigned(false);
  Changed();
}

void TBooleanProperty::WriteToAttributes(TQlXmlAttributes& Attributes) const {
  Attributes.WriteBoolean(GetXmlName(), FValue, true, FDefault);
}

void TBooleanProperty::ReadFromAttributes(const TQlXmlAttributes& Attributes) {
  // A missing attribute reads as the default, which matches the writer leaving defaults out.
  SetValue(Attributes.ReadBoolean(GetXmlName(), FDefault));
}

// --- TEnumProperty ---

void TEnumProperty::Assign(const TQlObject& Source) {
  TProperty::Assign(Source);
  // Only the ordinal is copied, not the type information, so it keeps its meaning only when both
  // properties have the same enumeration.
  if (const auto* P = dynamic_cast<const TEnumProperty*>(&Source)) FValue = P->FValue;
}

void TEnumProperty::CheckTypeInfo() const {
  if (!FTypeInfo) throw Exception(Format(res::STypeInfoUnassigned, {GetFullName()}));
}

void TEnumProperty::SetTypeInfo(const TTypeInfo& TypeInfo) {
  if (TypeInfo.Kind != tkEnumeration) throw Exception(Format(res::STypeNotEnumeration, {TypeInfo.Name}));
  // Keeps the address, not a copy, so the type information must outlive the property.
  FTypeInfo = &TypeInfo;
}

WideString TEnumProperty::GetText() const {
  // Without type information the text is simply empty, whereas setting, reading or writing the
  // value raises an exception.
  if (!FTypeInfo) return {};
  return AsciiToWide(FTypeInfo->Names().NameOf(FValue));
}

void TEnumProperty::SetText(const WideString& Text) {
  CheckTypeInfo();
  int Ordinal = FTypeInfo->Names().OrdinalOf(WideToAscii(Text));
  if (Ordinal >= 0) SetValue(Ordinal);
}

void TEnumProperty::RestoreDefault() {
  CheckTypeInfo();
  SetValue(FDefault);
}

void TEnumProperty::SetValue(int32_t Value) {
  CheckTypeInfo();
  MarkUsed();
  if (Value == FValue) return;
  FValue = Value;
  SetUnassigned(false);
  Changed();
}

void TEnumProperty::SetDefault(int32_t Value) {
  CheckTypeInfo();
  FDefault = FValue = Value;
}

void TEnumProperty::WriteToAttributes(TQlXmlAttributes& Attributes) const {
  CheckTypeInfo();
  Attributes.WriteEnum(GetXmlName(), &FTypeInfo->Names(), FValue, true, FDefault);
}

void TEnumProperty::ReadFromAttributes(const TQlXmlAttributes& Attributes) {
  CheckTypeInfo();
  SetValue(Attributes.ReadEnum(GetXmlName(), &FTypeInfo->Names(), FDefault));
}

// --- TIntegerProperty ---

void TIntegerProperty::Assign(const TQlObject& Source) {
  TProperty::Assign(Source);
  if (const auto* P = dynamic_cast<const TIntegerProperty*>(&Source)) FValue = P->FValue;
}

WideString TIntegerProperty::GetText() const { return AsciiToWide(std::to_string(FValue)); }

// The conversion runs first, so text that is not a number raises before the stored value is
// touched.
void TIntegerProperty::SetText(const WideString& Text) { SetValue(StrToInt(WideStringView(Text))); }

void TIntegerProperty::SetValue(int32_t Value) {
  MarkUsed();
  if (Value == FValue) return;
  FValue = Value;
  SetUnassigned(false);
  Changed();
}

void TIntegerProperty::WriteToAttributes(TQlXmlAttributes& Attributes) const {
  Attributes.WriteInteger(GetXmlName(), FValue, true, FDefault);
}

// For example, 4294967301 in the file, which is 2^32 + 5, gives 5.
void TIntegerProperty::ReadFromAttributes(const TQlXmlAttributes& Attributes) {
  // 64-bit in the file; the low 32 bits are kept.
  SetValue(static_cast<int32_t>(static_cast<uint32_t>(Attributes.ReadInteger(GetXmlName(), FDefault))));
}

// --- TSetProperty ---

void TSetProperty::Assign(const TQlObject& Source) {
  TProperty::Assign(Source);
  if (const auto* P = dynamic_cast<const TSetProperty*>(&Source)) FValue = P->FValue;
}

void TSetProperty::CheckReady() const {
  // Zero can only mean that SetSize was never called, because SetSize stores nothing below 1.
  if (FSize == 0) throw Exception(Format(res::SSizeUnassigned, {GetFullName()}));
  if (!FTypeInfo) throw Exception(Format(res::STypeInfoUnassigned, {GetFullName()}));
}

void TSetProperty::SetSize(int Size) {
  // The upper limit matches the 32-byte array, so the copies that use FSize stay inside it.
  if (Size < 1) Size = 1;
  if (Size > 32) Size = 32;
  FSize = Size;
}

void TSetProperty::SetTypeInfo(const TTypeInfo& TypeInfo) {
  if (TypeInfo.Kind != tkSet) throw Exception(Format(res::STypeNotSet, {TypeInfo.Name}));
  FTypeInfo = &TypeInfo;
}

TSetProperty::TSetBytes TSetProperty::FromData(const void* Data) const {
  // Starts from zeros so that bytes past FSize are always empty; SetBytes and IsDefault compare
  // all 32 bytes. Data must hold at least FSize bytes.
  TSetBytes Bytes{};
  std::memcpy(Bytes.data(), Data, static_cast<size_t>(FSize));
  return Bytes;
}

TSetProperty::TSetBytes TSetProperty::FromBits(uint64_t Bits) {
  TSetBytes Bytes{};
  // Byte 0 takes the lowest eight bits whatever the machine's byte order. Bits 0x102 gives bytes 2
  // and 1, which are members 1 and 8.
  for (int I = 0; I < 8; ++I) Bytes[static_cast<size_t>(I)] = static_cast<uint8_t>(Bits >> (8 * I));
  return Bytes;
}

void TSetProperty::GetValue(void* Data) const {
  CheckReady();
  // The caller's buffer must have room for FSize bytes.
  std::memcpy(Data, FValue.data(), static_cast<size_t>(FSize));
}

// Takes a full 32-byte image; SetValue arrives here after cutting its data to FSize,
// RestoreDefault directly with the default.
void TSetProperty::SetBytes(const TSetBytes& Value) {
  MarkUsed();
  if (Value == FValue) return;
  FValue = Value;
  SetUnassigned(false);
  Changed();
}

void TSetProperty::SetValue(const void* Data) {
  CheckReady();
  SetBytes(FromData(Data));
}

void TSetProperty::SetDefault(const void* Data) {
  CheckReady();
  FDefault = FValue = FromData(Data);
}

uint64_t TSetProperty::GetBits() const {
  uint64_t Bits = 0;
  // Widened before the shift, since shifts go up to 56 and would not fit in an int.
  for (int I = 0; I < 8; ++I) Bits |= uint64_t(FValue[static_cast<size_t>(I)]) << (8 * I);
  return Bits;
}

// Replaces the whole set, so members from 64 up become empty. Bits past the size are dropped too:
// with one byte, 0x102 keeps only member 1.
void TSetProperty::SetBits(uint64_t Bits) {
  TSetBytes Bytes = FromBits(Bits);
  SetValue(Bytes.data());
}

void TSetProperty::SetDefaultBits(uint64_t Bits) {
  TSetBytes Bytes = FromBits(Bits);
  SetDefault(Bytes.data());
}

bool TSetProperty::Contains(int Member) const {
  // Keeps the byte index within 0 to 31. Member 10, for instance, is bit 2 of byte 1.
  if (Member < 0 || Member >= 256) return false;
  return (FValue[static_cast<size_t>(Member / 8)] >> (Member % 8)) & 1;
}

WideString TSetProperty::GetText() const {
  WideString Text = u"[";
  bool First = true;
  // The names come from the type information, so without it the result is "[]" whatever the value
  // holds.
  if (FTypeInfo) {
    const TEnumNames& Names = FTypeInfo->Names();
    int Count = std::min(Names.Count(), 256);
    for (int I = 0; I < Count; ++I) {
      if (!Contains(I)) continue;
      if (!First) Text += u',';
      Text += AsciiToWide(Names.NameOf(I));
      First = false;
    }
  }
  return Text + u"]";
}

void TSetProperty::SetFromNames(const std::vector<AnsiString>& Names) {
  CheckReady();
  // The names form a complete new set that replaces the old one in a single step, giving at most
  // one change notification.
  TSetBytes Bytes{};
  for (const AnsiString& Name : Names) {
    int Ordinal = FTypeInfo->Names().OrdinalOf(Name);
    // Ordinal 10 sets bit 2 of byte 1. Repeated names set the same bit again and have no further
    // effect.
    if (Ordinal >= 0 && Ordinal < 256) Bytes[static_cast<size_t>(Ordinal / 8)] |= uint8_t(1u << (Ordinal % 8));
  }
  SetValue(Bytes.data());
}

void TSetProperty::SetText(const WideString& Text) {
  std::vector<AnsiString> Names;
  AnsiString Token;
  for (WideChar C : Text) {
    if (C == u' ' || C == u',' || C == u'[' || C == u']' || C == u'\t') {
      // Adjacent separators yield no empty names: in "[a, b]" the comma ends "a" and the blank
      // after it adds nothing.
      if (!Token.empty()) Names.push_back(Token);
      Token.clear();
    } else {
      Token += C < 0x80 ? static_cast<char>(C) : '?';
    }
  }
  // Picks up the last name when no separator follows it, as in "a,b".
  if (!Token.empty()) Names.push_back(Token);
  SetFromNames(Names);
}

void TSetProperty::WriteToAttributes(TQlXmlAttributes& Attributes) const {
  CheckReady();
  // An empty set that differs from the default is written as "[]", not as empty text, so
  // ReadFromAttributes can tell it from a missing attribute.
  if (FValue != FDefault) Attributes.WriteString(GetXmlName(), GetText(), false, {});
}

void TSetProperty::ReadFromAttributes(const TQlXmlAttributes& Attributes) {
  CheckReady();
  // Starts from the default without notification. SetText then compares against it, so Changed is
  // called only if the attribute's set differs from the default.
  FValue = FDefault;
  const TQlXmlAttribute* Attribute = Attributes.Find(GetXmlName());
  if (Attribute && !Attribute->GetValue().empty()) SetText(Attribute->GetValue());
}

// --- TStringProperty ---

void TStringProperty::Assign(const TQlObject& Source) {
  TProperty::Assign(Source);
  if (const auto* P = dynamic_cast<const TStringProperty*>(&Source)) FValue = P->FValue;
}

void TStringProperty::SetValue(const WideString& Value) {
  MarkUsed();
  if (Value == FValue) return;
  FValue = Value;
  SetUnassigned(false);
  Changed();
}

void TStringProperty::WriteToAttributes(TQlXmlAttributes& Attributes) const {
  // The default is always empty, so nothing but an empty string is passed for it here and when
  // reading.
  Attributes.WriteString(GetXmlName(), FValue, true, {});
}

void TStringProperty::ReadFromAttributes(const TQlXmlAttributes& Attributes) {
  SetValue(Attributes.ReadString(GetXmlName(), {}));
}

// --- creation helpers ---

TBooleanProperty* AddItemBooleanProperty(TItem& Item, const char16_t* Name, bool Default) {
  auto* Property = AddItemProperty<TBooleanProperty>(Item, Name);
  // The property already belongs to the item at this point; SetDefault fills in both default and
  // value without notifying.
  Property->SetDefault(Default);
  return Property;
}

TIntegerProperty* AddItemIntegerProperty(TItem& Item, const char16_t* Name, int32_t Default) {
  auto* Property = AddItemProperty<TIntegerProperty>(Item, Name);
  Property->SetDefault(Default);
  return Property;
}

TEnumProperty* AddItemEnumProperty(TItem& Item, const char16_t* Name, const TTypeInfo& TypeInfo, int32_t Default) {
  auto* Property = AddItemProperty<TEnumProperty>(Item, Name);
  // Must come before SetDefault, which raises an exception while the type information is missing.
  Property->SetTypeInfo(TypeInfo);
  Property->SetDefault(Default);
  return Property;
}

TSetProperty* AddItemSetProperty(TItem& Item, const char16_t* Name, const TTypeInfo& TypeInfo, uint64_t Default) {
  auto* Property = AddItemProperty<TSetProperty>(Item, Name);
  // Size and type both come before the default, because SetDefaultBits ends in CheckReady. The
  // 64-bit default can only name members 0 to 63.
  Property->SetSize(TypeInfo.SetSize);
  Property->SetTypeInfo(TypeInfo);
  Property->SetDefaultBits(Default);
  return Property;
}

}  // namespace ql
