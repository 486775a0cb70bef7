// Delphi and C++Builder binaries: Windows binaries whose RCDATA resources that begin with "TPF0"
// are forms. They add the form options the form writer consults, resource DLLs as their default
// output, and (Delphi) the resource-string map file that names the strings of the binary.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ql_lists.h"
#include "forms/vcl_types.h"
#include "targets/windows/win_target.h"

namespace ql {

class TEnumNames;
class TIniText;
class TVclDrcFile;

const TEnumNames& VclScalingNames();

// Form option bits.
inline constexpr uint8_t foScanImages = 1;
inline constexpr uint8_t foSetBiDi = 2;
inline constexpr uint8_t foMirrorForms = 4;
inline constexpr uint8_t DefaultVclFormOptions = foScanImages | foSetBiDi;

// One entry of the resource DLL projects of a Delphi or C++Builder project.
class TIteLanguage : public TQlObject {
  QL_CLASS(TIteLanguage, TQlObject)

 public:
  AnsiString Name;
  int32_t LocaleId = 0;
  AnsiString Text1;  // kept as they stand
  AnsiString Text2;
};

class TVclBinaryTarget : public TWindowsBinaryTarget {
  QL_ABSTRACT_CLASS(TVclBinaryTarget, TWindowsBinaryTarget)

 public:
  void Assign(const TQlObject& Source) override;
  // The base attributes, then the form options.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // The form options first, then the base.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCompatible(const TNode& Other) const override;
  int GetMappingPlatform() const override { return 1; }
  TOutputItems GetDefaultOutputItems() const override { return TOutputItems{oiResourceFile}; }
  TQlEncodingFamily GetEncodingFamily() const override { return efAnsi; }
  TQlEncodingFamilies GetEncodingFamilies() const override;  // UTF-8, UTF-16LE, Ansi
  bool LocalizesPictures() const override { return (FFormOptions & foScanImages) != 0; }
  // 1 when the text holds "%", else 0; the items are Delphi Format placeholders.
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  bool HasVclForms() const override { return true; }
  std::unique_ptr<TChangeFonts> CreateFonts() const override;  // the VCL options' fonts
  // The file GetRunInfo names exists and Wine, which runs Windows programs here, is on the
  // search path.
  bool CanRun() const override;
  // The last-write time of the build's output: the localized copy, the root's resource DLL or the
  // multilingual file, by the output items; else of the original.
  TDateTime GetBuildTime() const override;
  // A program that loads resource DLLs would load one of them: they go first.
  void OpenOriginal() override;
  // Starts the file GetRunInfo names through Wine, without parameters and without waiting.
  void Run() override;
  // The resource DLL projects of the development project; without any, the executables beside
  // the file whose extensions are Windows language abbreviations.
  void FindLanguages(std::vector<AnsiString>& List) override;
  // Per project language: the file with its Windows abbreviation as extension (DEA), else the one
  // with the language's own (DE), else the first executable whose extension begins with it (DEU).
  void FindLocalizedFiles(TQlWideStringList& List) override;

  // New virtual operation: the resource DLL projects of the binary's development project.
  virtual void ReadResourceDllProjects(TMyList& List) const = 0;

  // What running the build shows, by the output items: the localized copy of the current
  // language (Kind 0), the original, which loads the resource DLL of the chosen locale (1), the
  // multilingual file (2); an empty name when none applies.
  void GetRunInfo(uint8_t& Kind, AnsiString& RunFile) const;
  // The file located in Dir (or named Name) when it is a VCL-built binary: it holds the RCDATA
  // resource "DVCLAL". Companion: extensions of a file that must stand beside it.
  WideString FindVclFile(const WideString& Dir, const WideString& Name, bool Skip, const WideString& Companion) const;

  uint8_t GetFormOptions() const override { return FFormOptions; }
  uint8_t GetFormScaling() const override { return FScaling; }
  bool IsFixedCharsetFont(const WideString& FontName) const override;  // the VCL options' list
  void SetFormOptions(uint8_t Value);
  TVclScaling GetScaling() const { return FScaling; }
  void SetScaling(TVclScaling Value);

  // "scanimages", "setbidi", "mirrorforms" (each at its default omitted) and "scaling" (by value
  // name, omitted at vsSetScaledFalse). The .NET binary target writes its "vcloptions" with them.
  static void WriteFormOptions(TQlXmlAttributes& Attributes, uint8_t Options, TVclScaling Scaling);
  // Missing flags read as their defaults; a missing or unknown "scaling" keeps Scaling, or gives
  // vsSetScaledFalse when the older "checkscaled" is set.
  static void ReadFormOptions(const TQlXmlAttributes& Attributes, uint8_t& Options, TVclScaling& Scaling);
  // The section "Resource DLL Projects": one TIteLanguage per key, in section order. A locale id
  // that is no number raises EConvertError.
  static void ReadDllProjectSection(const TIniText& Ini, TMyList& List);

 private:
  uint8_t FFormOptions = DefaultVclFormOptions;
  TVclScaling FScaling = vsSetScaledFalse;
};

class TDelphiBinaryTarget : public TVclBinaryTarget {
  QL_CLASS(TDelphiBinaryTarget, TVclBinaryTarget)

 public:
  TDelphiBinaryTarget();
  ~TDelphiBinaryTarget() override;
  void Assign(const TQlObject& Source) override;
  // Then "drcfile": relative to the target's folder when the file exists and is not the default
  // one; the stored name as read when the file does not exist.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Delphi"; }
  AnsiString GetXliffDataType() const override { return "delphi"; }
  bool IsCompatible(const TNode& Other) const override;
  AnsiString GetKindName() const override { return "Delphi binary file"; }
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  void FileNameChanged() override;
  std::unique_ptr<TStorageTarget> CreateCopy(const AnsiString& AFileName) const override;
  void ReadResourceDllProjects(TMyList& List) const override;  // from the ".dof" file

  const WideString& GetDrcFileName() const { return FDrcFileName; }
  void SetDrcFileName(const WideString& Value);
  // The target's file with the extension ".drc" when that file exists, else empty.
  WideString GetDefaultDrcFileName() const;
  // The digits of the first line of the drc file when it holds "VER" (VER150: 150); else 0.
  int GetCompilerVersion() const;
  // The resource-string map lives while one resource type is processed; a map that cannot be
  // read raises at the start of the type.
  void BeginResourceType() override;
  void EndResourceType() override;
  // The unit, name and duplicate index the map gives the string id; false (Index 0) without a
  // map or an entry.
  bool FindDrcString(uint16_t Id, AnsiString& UnitName, AnsiString& Name, int32_t& Index) const;

 private:
  WideString FStoredDrcName;
  WideString FDrcFileName;
  std::unique_ptr<TVclDrcFile> FDrcMap;
};

class TCBuilderBinaryTarget : public TVclBinaryTarget {
  QL_CLASS(TCBuilderBinaryTarget, TVclBinaryTarget)

 public:
  AnsiString GetImage() const override { return "CBuilder"; }
  AnsiString GetXliffDataType() const override { return "cbuilder"; }
  AnsiString GetKindName() const override { return "C++Builder binary file"; }
  // As the Delphi binary's, with its ".bpr" project beside it.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  // From the "IDEOPTIONS" of the ".bpr" project (XML).
  void ReadResourceDllProjects(TMyList& List) const override;
};

}  // namespace ql
