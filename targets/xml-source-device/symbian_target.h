// The Symbian target: a Symbian application project (".mmp") whose resource scripts are
// preprocessed, read and, when built, compiled by the SDK named in the target.
#pragma once

#include <cstdint>
#include <vector>

#include "document/project_targets.h"

namespace ql {

class TSymbianTarget : public TProjectTarget {
  QL_CLASS(TSymbianTarget, TProjectTarget)

 public:
  static constexpr uint8_t soCompile = 1;
  static constexpr uint8_t soCopyRsc = 2;
  static constexpr uint8_t soCreateAif = 4;
  static constexpr uint8_t soCreatePkg = 8;

  TSymbianTarget();
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Symbian"; }
  AnsiString GetKindName() const override { return "Symbian project file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  AnsiString SdkName;
  AnsiString Define;
  uint8_t Options = soCompile | soCopyRsc | soCreateAif | soCreatePkg;
  // Read from the ".mmp" when the target scans.
  AnsiString Uid2, Uid3, TargetName, TargetPath;
  std::vector<AnsiString> ResourceFiles;
};

}  // namespace ql
