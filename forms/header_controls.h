// Column headers of VCL forms: the Windows 3.1 header, whose sections are text links packed into
// one string list, and the header control, whose sections are blocks.
#pragma once

#include <memory>
#include <vector>

#include "forms/standard_controls.h"

namespace ql {

class TRadHeader : public TRadCustomPanel {
  QL_CLASS(TRadHeader, TRadCustomPanel)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadHeader();
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "sections"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void AdjustSize() override;

  int GetSectionCount() const { return static_cast<int>(FSections.size()); }
  TTextLink* GetSection(int Index) const;  // EListError outside the list
  TTextLink* SectionByName(const WideString& Name) { return ListLinkByName(*this, FSections, Name); }
  TTextLink* SectionByIndex(int Index);

 private:
  std::vector<TTextLink*> FSections;  // links of the header, kept out of its ordinary links
};

class TRadHeaderSection : public TRadBlock {
  QL_CLASS(TRadHeaderSection, TRadBlock)

 public:
  TRadHeaderSection();
  TStringLink* GetTextLink() const { return FText; }
  TIntegerLink* GetWidthLink() const { return FWidth; }
  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  bool GetAutoSize() const { return FAutoSize->GetValue(); }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  int32_t GetWidth() const { return FWidth->GetValue(); }
  int32_t GetScreenWidth() const;
  WideString GetDisplayText() const { return FText->GetDisplayText(); }

 private:
  TEnumProperty* FAlignment;
  TBooleanProperty* FAutoSize;
  TIntegerProperty* FImageIndex;
  TStringLink* FText;
  TIntegerLink* FWidth;
};

class TRadHeaderControl : public TRadBlockControl {
  QL_CLASS(TRadHeaderControl, TRadBlockControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadHeaderControl();
  ~TRadHeaderControl() override;
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then one "section" per section
  void ReadFromTag(const TQlXmlTag& Tag) override;

  THeaderStyle GetStyle() const { return static_cast<THeaderStyle>(FStyle->GetValue()); }
  int GetSectionCount() const { return static_cast<int>(FSections.size()); }
  TRadHeaderSection* GetSection(int Index) const;  // EListError outside the list
  TRadHeaderSection* FindSection(const WideString& Name) const { return FindNamedBlock(FSections, Name); }
  TRadHeaderSection* AddSection(const WideString& Name) { return AddNamedBlock(FSections, this, Name); }
  TRadHeaderSection* SectionByIndex(int Index);

  TRadHeaderSection* CurrentSection = nullptr;  // not owned

 private:
  std::vector<std::unique_ptr<TRadHeaderSection>> FSections;
  TEnumProperty* FStyle;
};

}  // namespace ql
