// JBuilder projects: the bundle base files a project names (".jpx" read as XML, other project
// files as text) or that lie in its source folders, each scanned into a node of its own.
#pragma once

#include <vector>

#include "document/project_targets.h"
#include "targets/dotnet-java-data/bundle_targets.h"

namespace ql {

class TJavaProjectTarget : public TProjectTarget {
  QL_ABSTRACT_CLASS(TJavaProjectTarget, TProjectTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  WideString GetScanCaption() const override;  // "Scanning file "<project file>""
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  void OpenOriginal() override {}
  void Run() override {}

  // New virtual operation: the project's main class ('' when it names none).
  virtual AnsiString GetMainClass() const = 0;

  // Not stored: comment and blank lines never reach these targets' localized bundles.
  TBundleOptions Options;
};

class TJBuilderTarget : public TJavaProjectTarget {
  QL_CLASS(TJBuilderTarget, TJavaProjectTarget)

 public:
  AnsiString GetImage() const override { return "JBuilder"; }
  AnsiString GetKindName() const override { return "JBuilder project file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  AnsiString GetMainClass() const override;

  int GetProjectKind() const { return 4; }
  // The bundle base files of the project, without duplicates, in the order they were found.
  std::vector<AnsiString> CollectBundleFiles();

 private:
  void AddCandidate(std::vector<AnsiString>& Files, AnsiString Candidate);
  void SearchFolder(std::vector<AnsiString>& Files, const AnsiString& Folder);

  std::vector<AnsiString> FFiles;
  bool FCollected = false;
};

}  // namespace ql
