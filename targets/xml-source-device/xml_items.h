// The content items of an XML target: one tag item per element or text node, one attribute item
// per attribute. They carry the rows through their links, are stored in the project and give
// every row its context (root[0].item[2].=id).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xml_keys.h"

namespace ql {

class TXmlTarget;

class TXmlItem : public TParentItem {
  QL_ABSTRACT_CLASS(TXmlItem, TParentItem)

 public:
  TLinkClass GetLinkClass() const override;
  bool IsClassStored() const override { return false; }
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "value"
  void WriteChildren(TQlXmlFile& XmlFile) const override;            // the links, then "segments"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order.
  virtual int GetHeight() const { return 1; }
  virtual WideString GetKeyName() const = 0;
  virtual void ApplyKeys();

  // The rule path: names only, so same-named siblings share a rule.
  WideString GetKeyPath() const;
  TXmlTarget* GetXmlTarget() const;
  TSourceItem* GetSourceItem() const;

  // Tags and attributes show their row with every ancestor tag expanded.
  void RowChanged(TRow* Row) override;

  // A lone link's name stays out of its row context unless the target splits texts.
  void HideLoneLinkName();

  TXmlData* Data = nullptr;  // the rule's data; not owned
  TXmlDataType DataType = TXmlDataType::xdtText;
  WideString PlainText;

 protected:
  // Rule data for a child about to read its element.
  void PrepareChild(TXmlItem& Child, const TQlXmlTag& Element);
};

class TXmlAttribute : public TXmlItem {
  QL_CLASS(TXmlAttribute, TXmlItem)

 public:
  WideString GetElementName() const override { return u"attribute"; }
  WideString GetPathName() const override { return u"=" + GetNameField(); }
  WideString GetKeyName() const override { return u"=" + GetNameField(); }
};

class TXmlTag : public TXmlItem {
  QL_CLASS(TXmlTag, TXmlItem)

 public:
  ~TXmlTag() override;
  WideString GetElementName() const override { return u"tag"; }
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "expanded"
  void WriteChildren(TQlXmlFile& XmlFile) const override;            // then attributes and tags
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetPathName() const override;
  WideString GetKeyName() const override { return GetNameField(); }
  void ApplyKeys() override;
  void SetEditor(IItemEditor* Editor) override;
  int GetElementCount() const override;
  TElement* GetElement(int Index) const override;

  int GetAttributeCount() const { return static_cast<int>(FAttributes.size()); }
  TXmlAttribute* GetAttribute(int Index) const;
  int GetTagCount() const { return static_cast<int>(FTags.size()); }
  TXmlTag* GetTag(int Index) const;
  TXmlTag* FindChildByPathName(WideStringView PathName) const;
  TXmlAttribute* FindAttribute(WideStringView AttributeName) const;
  // Moves a child tag or attribute item to Index of its list (kept in file order by the scan).
  void MoveTag(TXmlTag* Tag, int Index);
  void MoveAttribute(TXmlAttribute* Attribute, int Index);
  void SetExpanded(bool Value);
  bool GetExpanded() const { return FExpanded; }

  int32_t Occurrence = -1;  // computed, not stored

 protected:
  void AttachChild(TParentItem* Child) override;
  void DetachChild(TParentItem* Child) override;

 private:
  bool FExpanded = true;
  std::vector<TParentItem*> FAttributes;  // owned TXmlAttribute items
  std::vector<TParentItem*> FTags;        // owned TXmlTag items
  // The tags by path name, made by the first search among many tags and kept while tags join;
  // a tag leaving drops it. A tag's name and occurrence are set before it joins.
  mutable std::unique_ptr<std::unordered_map<WideString, TXmlTag*>> FTagIndex;
};

}  // namespace ql
