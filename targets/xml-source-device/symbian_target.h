// The Symbian target: a Symbian application project (".mmp") whose resource scripts are
// preprocessed, read and, when built, compiled by the SDK named in the target.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/project_targets.h"

namespace ql {

class TQlCulture;
class TSymbianSdk;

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
  // "Scanning file" with the ".mmp", whether it scans or builds.
  WideString GetScanCaption() const override;
  int GetFileTypeCount() const override { return 1; }
  int GetFileType(int Index) const override;  // the resource scripts: "rss"
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  // Both run the application in the SDK's emulator: the original and the current language.
  void OpenOriginal() override;
  void Run() override;

  AnsiString SdkName;
  AnsiString Define;
  uint8_t Options = soCompile | soCopyRsc | soCreateAif | soCreatePkg;
  // Read from the ".mmp" when the target scans.
  AnsiString Uid2, Uid3, TargetName, TargetPath;
  std::vector<AnsiString> ResourceFiles;
  std::vector<std::pair<AnsiString, bool>> IncludeDirs;  // folder, system
  std::vector<AnsiString> PreprocessedFiles;              // one per resource file

  // The options' SDK named SdkName (case ignored), or none.
  const TSymbianSdk* GetSdk() const;
  // Reads the ".mmp" once: its target, uids, resource scripts and include folders.
  void ReadProjectFile();
  // Runs the SDK's C preprocessor on RssFile into a new temporary ".rpp" file (RppFile).
  void PreprocessResourceFile(const AnsiString& RssFile, AnsiString& RppFile);
  // Compiles a localized resource file with the SDK's resource compiler and copies the result to
  // the language-numbered name.
  void CompileResourceFile(const AnsiString& File, const TQlCulture* Language, bool Quiet);
  AnsiString GetApplicationName() const;
  // Copies the compiled resources (of Language, or the originals compiled again without one)
  // into the emulator's application folder and starts the emulator without waiting.
  void RunInEmulator(const TQlCulture* Language);
  // The skeletons a build writes beside the ".mmp": "<name>.pkg.ql" and "<name>aif.rss.ql".
  void WriteInstallationPackage();
  void WriteAifSkeleton();
  AnsiString InstallationPackageFileName() const;
  AnsiString AifSkeletonFileName() const;
};

}  // namespace ql
