// The key rules of an XML target: a tree of tag rules, each with rules for its attributes and its
// child elements, that names the values to localize and how each is read (text, binary data,
// picture or embedded source code).
#pragma once

#include <cstdint>
#include <memory>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TSourceCode;

// Scoped: the XLIFF data types use the same value-name prefix.
enum class TXmlDataType : uint8_t { xdtText, xdtBinary, xdtImage, xdtSource };
enum class TXmlDataEncoding : uint8_t { xdeNone, xdeHex, xdeBase64 };
const TEnumNames& XmlDataTypeNames();
const TEnumNames& XmlDataEncodingNames();
// "Text", "Binary", "Image", "Source code".
WideString XmlDataTypeDisplayName(TXmlDataType Type);

class TXmlData : public TQlObject {
  QL_CLASS(TXmlData, TQlObject)

 public:
  TXmlData();
  ~TXmlData() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

  TXmlDataType GetDataType() const { return FDataType; }
  // A new type takes its default encoding: hexadecimal for binary data and pictures.
  void SetDataType(TXmlDataType Value);
  TXmlDataEncoding GetEncoding() const { return FEncoding; }
  // Raises "Invalid data tpe/encoding combination" for no encoding on binary data or pictures.
  void SetEncoding(TXmlDataEncoding Value);
  TSourceCode& GetSourceCode() const { return *FSourceCode; }

 private:
  TXmlDataType FDataType = TXmlDataType::xdtText;
  TXmlDataEncoding FEncoding = TXmlDataEncoding::xdeNone;
  std::unique_ptr<TSourceCode> FSourceCode;
};

class TXmlKey : public TQlXmlObject {
  QL_CLASS(TXmlKey, TQlXmlObject)

 public:
  TXmlKey();
  ~TXmlKey() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TXmlData& GetData() const { return *FData; }

  WideString Name;

 private:
  std::unique_ptr<TXmlData> FData;
};

// The rule of one attribute of its tag rule.
class TXmlAttributeKey : public TXmlKey {
  QL_CLASS(TXmlAttributeKey, TXmlKey)

 public:
  WideString GetElementName() const override { return u"attribute"; }
};

// The rule of one element.
class TXmlTagKey : public TXmlKey {
  QL_CLASS(TXmlTagKey, TXmlKey)

 public:
  TXmlTagKey();
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override { return u"key"; }
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int GetAttributeKeyCount() const { return FAttributeKeys.Count(); }
  TXmlAttributeKey* GetAttributeKey(int Index) const { return FAttributeKeys.ItemAs<TXmlAttributeKey>(Index); }
  int GetTagKeyCount() const { return FTagKeys.Count(); }
  TXmlTagKey* GetTagKey(int Index) const { return FTagKeys.ItemAs<TXmlTagKey>(Index); }

  // The first rule of that name (exact); nullptr when none.
  TXmlTagKey* FindTagKey(WideStringView Name) const;
  TXmlAttributeKey* FindAttributeKey(WideStringView Name) const;
  // Takes Key: an attribute rule joins the attribute rules, any other the tag rules.
  void AddKey(std::unique_ptr<TXmlKey> Key);
  TXmlTagKey* AddTagKey(const WideString& KeyName);
  // The rule for an item's dotted key path, the first component naming this (root) rule.
  TXmlKey* FindKeyByPath(WideStringView Path) const;

  bool Checked = false;
  int32_t Index = -1;

 private:
  TMyList FAttributeKeys;  // owning
  TMyList FTagKeys;        // owning
};

}  // namespace ql
