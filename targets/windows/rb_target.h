// ReportBuilder report templates (".rtm"): binary form streams read into VCL forms, the target's
// own file into the target's form and every further file into a node of its own.
#pragma once

#include <memory>

#include "document/file_targets.h"

namespace ql {

class TChangeFonts;
class TVclForm;

class TReportBuilderTarget : public TFilesTarget {
  QL_CLASS(TReportBuilderTarget, TFilesTarget)

 public:
  TReportBuilderTarget();
  ~TReportBuilderTarget() override;
  // The fonts are a copy of the VCL options' fonts: made here.
  void Initialize() override;

  void Assign(const TQlObject& Source) override;
  // "fonts" (always), then the base children.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "ReportBuilder"; }
  TElement* GetRootElement() const override;
  bool IsCompatible(const TNode& Other) const override;
  int GetMappingPlatform() const override { return 1; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "ReportBuilder file"; }
  TQlEncodingFamilies GetEncodingFamilies() const override;  // Ansi only
  void StartScanTask() override;
  // Reads one report file into its form (the target's own file into the target's form, any other
  // into a node named by its relative path) and, while building, writes its localized copy: the
  // signature, the rewritten stream and one byte 0.
  void ProcessFile(const AnsiString& AFileName, int Mode) override;

  TChangeFonts& GetFonts() const { return *FFonts; }
  TChangeFonts* GetFormFonts() const override { return FFonts.get(); }
  bool IsFixedCharsetFont(const WideString& FontName) const override;  // the VCL options' list
  void SetFonts(const TChangeFonts& Value);
  TVclForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TChangeFonts> FFonts;
  std::unique_ptr<TVclForm> FForm;
};

// A further report file of a ReportBuilder target, named by its path relative to the target's
// folder.
class TReportBuilderNode : public TCustomNode {
  QL_CLASS(TReportBuilderNode, TCustomNode)

 public:
  TReportBuilderNode();
  ~TReportBuilderNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "ReportBuilder"; }
  AnsiString GetXliffDataType() const override { return "delphi"; }
  TElement* GetRootElement() const override;

  TVclForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TVclForm> FForm;
};

}  // namespace ql
