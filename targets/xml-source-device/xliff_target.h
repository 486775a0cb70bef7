// The XLIFF target: one XML Localization Interchange File Format file. Its node tree follows the
// file's "file" and "group" elements; dialog groups hold a form, menu groups a menu; every
// translation unit is a row of an XLIFF link that keeps the unit's resource type.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/xliff_types.h"
#include "document/file_targets.h"
#include "document/links.h"
#include "document/nodes.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"

namespace ql {

class TEnumNames;

// The value names of TXliffDataType as the enumeration spells them ("xdtWinRes").
const TEnumNames& XliffDataTypeValueNames();

class TXliffLink : public TStringLink {
  QL_CLASS(TXliffLink, TStringLink)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "restype"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  WideString ResType;
};

class TXliffNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TXliffNode, TCustomNode)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  TLinkClass GetLinkClass() const override { return &TXliffLink::StaticClass(); }
  AnsiString GetXliffDataType() const override { return "xliff"; }

  // New virtual operation. Tags: every element whose units this node takes in this scan (the
  // "body" elements of the "file" elements of one "original", the "group" elements of one name
  // and class under one node), so that units of one id in two of them keep a row each.
  virtual void ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags);
  // The units and groups below Tag (nothing without Tag); Tags as ScanGroup takes them, Tag
  // alone where they do not hold it.
  void ScanUnits(TQlXmlTag* Tag, std::span<TQlXmlTag* const> Tags);

  // A new text also sets the data type it names (xdtUnknown for none of the known names).
  void SetDataTypeValue(const WideString& Text);
  // The own data type, else the nearest XLIFF ancestor's.
  TXliffDataType GetEffectiveDataType() const;
  TXliffLink* FindUnitLink(const WideString& Name) const;
  TXliffLink* SetUnit(const WideString& Id, const WideString& ResType, const WideString& Source);
  // SetUnit with the link FindUnitLink (Id) gave (nullptr: none).
  TXliffLink* SetFoundUnit(TXliffLink* Link, const WideString& Id, const WideString& ResType, const WideString& Source);

  TXliffDataType DataType = xdtUnknown;
  WideString DataTypeValue;

};

// A "group" of any resource type but "dialog" and "menu".
class TXliffGroupNode : public TXliffNode {
  QL_CLASS(TXliffGroupNode, TXliffNode)

 public:
  void ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags) override;
  AnsiString GetImage() const override { return "Node"; }
};

class TXliffForm : public TRadForm {
  QL_CLASS(TXliffForm, TRadForm)

 public:
  // Windows-resource files give their coordinates in dialog units.
  double GetUnitsPerPixelX() const override;
  double GetUnitsPerPixelY() const override { return GetUnitsPerPixelX(); }
};

// A "group" of resource type "dialog": its form.
class TXliffFormNode : public TXliffGroupNode {
  QL_CLASS(TXliffFormNode, TXliffGroupNode)

 public:
  ~TXliffFormNode() override;
  void Initialize() override;
  void ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags) override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override { return FForm.get(); }
  TXliffForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TXliffForm> FForm;
};

// A "group" of resource type "menu": its menu.
class TXliffMenuNode : public TXliffGroupNode {
  QL_CLASS(TXliffMenuNode, TXliffGroupNode)

 public:
  ~TXliffMenuNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Menu"; }
  TElement* GetRootElement() const override;
  TRadMainMenu& GetMenu() const { return *FMenu; }

 private:
  std::unique_ptr<TRadMainMenu> FMenu;
};

// Only older projects hold it.
class TXliffStringNode : public TXliffGroupNode {
  QL_CLASS(TXliffStringNode, TXliffGroupNode)

 public:
  AnsiString GetImage() const override { return "String"; }
};

// A "file" element, named by its "original" path.
class TXliffFileNode : public TXliffNode {
  QL_CLASS(TXliffFileNode, TXliffNode)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "language"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags) override;
  AnsiString GetImage() const override { return DataType == xdtWinRes ? "VisualCpp" : "String"; }

  WideString Language;
};

class TXliffTarget : public TFileTarget {
  QL_CLASS(TXliffTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "Xliff"; }
  AnsiString GetXliffDataType() const override { return "xliff"; }
  AnsiString GetKindName() const override { return "XML Localization Interchange File Format file"; }
  int GetMappingPlatform() const override { return 5; }
  bool IsSingleFileResourceKind() const override { return true; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  void StartScanTask() override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
};

}  // namespace ql
