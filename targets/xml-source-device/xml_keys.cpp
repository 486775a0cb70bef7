/*
 * Holds the rules that say how the content of XML elements and attributes is treated, as a tree of
 * named keys with a data object each. Tag keys own their attribute keys and nested tag keys, and
 * copying, comparing, saving and reading go down the tree recursively. A lookup walks a dotted
 * path of names from the top key, and content items then point to the data of the key it returns.
 * Within the data, type and encoding depend on each other, so the type has to be set before the
 * encoding.
 */
#include "targets/xml-source-device/xml_keys.h"

#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/source_code.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

// The texts are matched to the enumeration by position, so their order must follow it; they are
// also what "type" holds in the project.
const TEnumNames& XmlDataTypeNames() {
  static const TEnumNames Names{"xdtText", "xdtBinary", "xdtImage", "xdtSource"};
  return Names;
}

const TEnumNames& XmlDataEncodingNames() {
  static const TEnumNames Names{"xdeNone", "xdeHex", "xdeBase64"};
  return Names;
}

WideString XmlDataTypeDisplayName(TXmlDataType Type) {
  switch (Type) {
    case TXmlDataType::xdtText: return res::SXmlText;
    case TXmlDataType::xdtBinary: return res::SXmlBinary;
    case TXmlDataType::xdtImage: return res::SXmlImage;
    case TXmlDataType::xdtSource: return res::SXmlSourceCode;
  }
  return {};
}

namespace {

bool HasBytes(TXmlDataType Type) { return Type == TXmlDataType::xdtBinary || Type == TXmlDataType::xdtImage; }

}  // namespace

// ---- TXmlData -------------------------------------------------------------------------------

TXmlData::TXmlData() : FSourceCode(QlCreate<TSourceCode>()) {}
TXmlData::~TXmlData() = default;

void TXmlData::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXmlData*>(&Source)) {
    FDataType = Other->FDataType;
    FEncoding = Other->FEncoding;
    FSourceCode->Assign(*Other->FSourceCode);
  }
}

bool TXmlData::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TXmlData*>(&Obj);
  return Other && FDataType == Other->FDataType && FEncoding == Other->FEncoding &&
         FSourceCode->Equals(*Other->FSourceCode);
}

void TXmlData::SetDataType(TXmlDataType Value) {
  if (Value == FDataType) return;
  FDataType = Value;
  // A change of type discards the encoding: xdtBinary with xdeBase64 turned into xdtImage is back
  // at xdeHex.
  FEncoding = HasBytes(Value) ? TXmlDataEncoding::xdeHex : TXmlDataEncoding::xdeNone;
}

void TXmlData::SetEncoding(TXmlDataEncoding Value) {
  if (Value == FEncoding) return;
  // Byte data needs a text form, so xdeNone is refused for binary and image rules, and the old
  // encoding stays.
  if (HasBytes(FDataType) && Value == TXmlDataEncoding::xdeNone) throw Exception(res::SInvalidDataEncoding);
  FEncoding = Value;
}

// ---- TXmlKey --------------------------------------------------------------------------------

TXmlKey::TXmlKey() : FData(QlCreate<TXmlData>()) {}
TXmlKey::~TXmlKey() = default;

void TXmlKey::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXmlKey*>(&Source)) {
    Name = Other->Name;
    // Copies into the existing data object instead of replacing it, so the Data pointers that
    // items hold to it stay valid.
    FData->Assign(*Other->FData);
  }
}

bool TXmlKey::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TXmlKey*>(&Obj);
  // The exact class is compared, which lets TXmlTagKey::Equals cast without a check of its own.
  return Other && &Other->ClassType() == &ClassType() && Name == Other->Name && FData->Equals(*Other->FData);
}

void TXmlKey::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", Name, true, {});
  // A source-code rule writes its source settings in place of "type"; ReadFromTag tells such a
  // rule by the "language" attribute.
  if (FData->GetDataType() == TXmlDataType::xdtSource) {
    FData->GetSourceCode().WriteAttributes(Attributes);
  } else {
    Attributes.WriteEnum(u"type", &XmlDataTypeNames(), static_cast<int>(FData->GetDataType()), true,
                         static_cast<int>(TXmlDataType::xdtText));
  }
  Attributes.WriteEnum(u"encoding", &XmlDataEncodingNames(), static_cast<int>(FData->GetEncoding()), true,
                       static_cast<int>(TXmlDataEncoding::xdeNone));
}

void TXmlKey::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = A.ReadString(u"name");
  if (A.Find(u"language")) {
    FData->SetDataType(TXmlDataType::xdtSource);
    FData->GetSourceCode().ReadFromTag(Tag);
  } else {
    FData->SetDataType(A.ReadEnumValue(u"type", XmlDataTypeNames(), FData->GetDataType()));
  }
  // A binary rule without "encoding" keeps its hexadecimal default; an explicit xdeNone raises.
  FData->SetEncoding(A.ReadEnumValue(u"encoding", XmlDataEncodingNames(), FData->GetEncoding()));
}

// ---- TXmlTagKey -----------------------------------------------------------------------------

TXmlTagKey::TXmlTagKey() {
  FAttributeKeys.Owns = true;
  FTagKeys.Owns = true;
}

void TXmlTagKey::Assign(const TQlObject& Source) {
  TXmlKey::Assign(Source);
  const auto* Other = dynamic_cast<const TXmlTagKey*>(&Source);
  // Assigning a key to itself must stop here, because the lists cleared below would be the source.
  // Clearing destroys the owned child keys, so pointers to their data end with it.
  if (!Other || Other == this) return;
  Checked = Other->Checked;
  Index = Other->Index;
  FAttributeKeys.Clear();
  FTagKeys.Clear();
  for (int I = 0; I < Other->GetAttributeKeyCount(); ++I) {
    auto Key = QlCreate<TXmlAttributeKey>();
    Key->Assign(*Other->GetAttributeKey(I));
    FAttributeKeys.Add(std::move(Key));
  }
  for (int I = 0; I < Other->GetTagKeyCount(); ++I) {
    auto Key = QlCreate<TXmlTagKey>();
    Key->Assign(*Other->GetTagKey(I));
    FTagKeys.Add(std::move(Key));
  }
}

bool TXmlTagKey::Equals(const TQlObject& Obj) const {
  if (!TXmlKey::Equals(Obj)) return false;
  const auto& Other = static_cast<const TXmlTagKey&>(Obj);
  // Equal counts are checked before the loops index both sides. Keys are compared pairwise, so the
  // same keys in another order are not equal.
  if (Checked != Other.Checked || Index != Other.Index || GetAttributeKeyCount() != Other.GetAttributeKeyCount() ||
      GetTagKeyCount() != Other.GetTagKeyCount())
    return false;
  for (int I = 0; I < GetAttributeKeyCount(); ++I)
    if (!GetAttributeKey(I)->Equals(*Other.GetAttributeKey(I))) return false;
  for (int I = 0; I < GetTagKeyCount(); ++I)
    if (!GetTagKey(I)->Equals(*Other.GetTagKey(I))) return false;
  return true;
}

int TXmlTagKey::GetElementKind() const {
  return FAttributeKeys.Count() > 0 || FTagKeys.Count() > 0 ? ekMultiLine : ekEmpty;
}

void TXmlTagKey::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TXmlKey::WriteAttributes(Attributes);
  // A key without nested tag keys stores no "checked", and reading then gives false.
  if (FTagKeys.Count() > 0) Attributes.WriteBoolean(u"checked", Checked, true, false);
  Attributes.WriteInteger(u"index", Index, true, -1);
}

void TXmlTagKey::WriteChildren(TQlXmlFile& XmlFile) const {
  TXmlKey::WriteChildren(XmlFile);
  for (int I = 0; I < GetAttributeKeyCount(); ++I) GetAttributeKey(I)->SaveToXml(XmlFile);
  for (int I = 0; I < GetTagKeyCount(); ++I) GetTagKey(I)->SaveToXml(XmlFile);
}

void TXmlTagKey::ReadFromTag(const TQlXmlTag& Tag) {
  TXmlKey::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Checked = A.ReadBoolean(u"checked", false);
  Index = static_cast<int32_t>(A.ReadInteger(u"index", -1));
  // Children are added to the keys already present, and elements of other names are passed over.
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child)) continue;
    if (Child->Name() == u"attribute") {
      auto Key = QlCreate<TXmlAttributeKey>();
      Key->ReadFromTag(*Child);
      FAttributeKeys.Add(std::move(Key));
    } else if (Child->Name() == u"key") {
      auto Key = QlCreate<TXmlTagKey>();
      Key->ReadFromTag(*Child);
      FTagKeys.Add(std::move(Key));
    }
  }
}

TXmlTagKey* TXmlTagKey::FindTagKey(WideStringView KeyName) const {
  for (int I = 0; I < GetTagKeyCount(); ++I)
    if (GetTagKey(I)->Name == KeyName) return GetTagKey(I);
  return nullptr;
}

TXmlAttributeKey* TXmlTagKey::FindAttributeKey(WideStringView KeyName) const {
  for (int I = 0; I < GetAttributeKeyCount(); ++I)
    if (GetAttributeKey(I)->Name == KeyName) return GetAttributeKey(I);
  return nullptr;
}

void TXmlTagKey::AddKey(std::unique_ptr<TXmlKey> Key) {
  // What is not an attribute key goes to the tag keys, so the caller must pass one of these two
  // classes.
  if (dynamic_cast<TXmlAttributeKey*>(Key.get()))
    FAttributeKeys.Add(std::move(Key));
  else
    FTagKeys.Add(std::move(Key));
}

TXmlTagKey* TXmlTagKey::AddTagKey(const WideString& KeyName) {
  auto Key = QlCreate<TXmlTagKey>();
  Key->Name = KeyName;
  // Taken before the move, which leaves Key empty. A second key of the same name is accepted, but
  // FindTagKey returns the earlier one.
  TXmlTagKey* Raw = Key.get();
  FTagKeys.Add(std::move(Key));
  return Raw;
}

// Takes this key as the first component and goes one level down per further component. For
// root.item.=id it finds the tag key item, then returns its attribute key id; root.item.#text
// stops at item and returns that key.
TXmlKey* TXmlTagKey::FindKeyByPath(WideStringView Path) const {
  size_t Start = 0;
  size_t Dot = Path.find(u'.');
  WideStringView LastName = Path.substr(0, Dot);
  const TXmlTagKey* Current = this;
  while (Dot != WideStringView::npos) {
    Start = Dot + 1;
    Dot = Path.find(u'.', Start);
    const WideStringView Component = Path.substr(Start, Dot == WideStringView::npos ? WideStringView::npos : Dot - Start);
    if (!Component.empty() && Component[0] == u'=') return Current->FindAttributeKey(Component.substr(1));
    if (!Component.empty() && Component[0] == u'#') break;  // a text item takes its element's rule
    Current = Current->FindTagKey(Component);
    if (!Current) return nullptr;
    LastName = Component;
  }
  // With a path of one component the loop is skipped, so this is where the top key's own name is
  // checked. After a step down the names agree already.
  return Current->Name == LastName ? const_cast<TXmlTagKey*>(Current) : nullptr;
}

}  // namespace ql
