// .NET targets: Visual Studio .NET and Delphi for .NET / C#Builder projects, solutions and project
// groups with one project folder per member project, single resource files (".resx", ".txt") and
// compiled assemblies: their settings and stored form, the project files they read, the resources
// they scan, the satellite assemblies they link beside the program, and running the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/fonts.h"
#include "core/translation_enums.h"
#include "document/platform_options.h"
#include "document/project_targets.h"
#include "forms/vcl_types.h"
#include "targets/dotnet-java-data/bundle_targets.h"

namespace ql {

class TQlXmlFile;

class TEnumNames;
class TQlCulture;

// Mono, which runs .NET programs here, is on the search path: without it the run commands of
// the .NET targets are disabled.
bool CanRunNetPrograms();

// The eight build flags every .NET target keeps, bit 0 first.
enum TNetBuildOption : uint8_t {
  nboScanImages, nboSetRightToLeft, nboMirrorForms, nboCompileResource, nboCreateAssemblies,
  nboPrivateResource, nboDeleteResx, nboDeleteResources
};
using TNetBuildOptions = uint8_t;
inline constexpr TNetBuildOptions DefaultNetBuildOptions = 155;  // scan images, right to left, compile, link, delete resources
inline bool HasNetOption(TNetBuildOptions Options, TNetBuildOption Option) { return (Options >> Option) & 1; }
// Each flag as a boolean attribute, written only when it differs from its default.
void WriteNetBuildOptions(TQlXmlAttributes& Attributes, TNetBuildOptions Options);
TNetBuildOptions ReadNetBuildOptions(const TQlXmlAttributes& Attributes);

enum TVisualStudioNetProject : uint8_t {
  vsnpCSharp, vsnpVisualBasic, vsnpJSharp, vsnpEmbeddedCSharp, vsnpEmbeddedVisualBasic
};
const TEnumNames& VisualStudioNetProjectNames();
// The kind of a project file's extension; vsnpCSharp for any other.
TVisualStudioNetProject VisualStudioNetProjectOfFile(std::string_view FileName);

enum TNetResourceKind : uint8_t { nrkText, nrkString, nrkForm };
const TEnumNames& NetResourceKindNames();
// The older folder class "TNetResourceFolder" becomes the folder class of its "kind".
void MapNetResourceFolderClass(AnsiString& ClassName, const TQlXmlTag& Tag);

// An assembly version: -1 for a number not given; the text writes those as 0.
struct TNetVersion {
  int32_t Numbers[4] = {1, -1, -1, -1};
  AnsiString GetText() const;
};

// The settings .NET targets share: build flags, linker and run parameters, font replacements,
// IME settings and excluded component properties.
struct TNetTargetSettings {
  TNetTargetSettings();
  TNetTargetSettings(const TNetTargetSettings& Source);
  TNetTargetSettings& operator=(const TNetTargetSettings& Source);
  ~TNetTargetSettings();

  // Flags, then "alparameters" and "languageparameter" when not empty.
  void WriteAttributes(TQlXmlAttributes& Attributes, bool WithParameters) const;
  void ReadAttributes(const TQlXmlAttributes& Attributes, bool WithParameters);
  // "fonts" (only the changed fonts of the project's languages), "ime", "excludes".
  void WriteChildren(TQlXmlFile& XmlFile, const TNode& Owner, bool WithFonts) const;
  void ReadChildren(const TQlXmlTag& Tag, bool WithFonts);
  bool Equals(const TNetTargetSettings& Other, bool WithExcludes) const;

  TNetBuildOptions Options = DefaultNetBuildOptions;
  AnsiString AlParameters;
  AnsiString LanguageParameter;
  std::unique_ptr<TChangeFonts> Fonts;
  std::unique_ptr<TImeModes> ImeModes;
  std::unique_ptr<TTargetExcludeProperties> ExcludedProperties;
};

// The fonts .NET forms start with: those of the options' "net" section when it exists.
std::unique_ptr<TChangeFonts> CreateNetFonts(TFontPurpose Purpose = fpNet);

// ---- Projects ------------------------------------------------------------------------------------

class TNetProjectTarget : public TProjectTarget {
  QL_ABSTRACT_CLASS(TNetProjectTarget, TProjectTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) override;
  int GetMappingPlatform() const override { return 2; }
  TOutputItems GetOutputItems() const override;
  TOutputItems GetDefaultOutputItems() const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  int GetLocalizedFileDefaults() const override { return 2; }
  int GetFileTypeCount() const override { return 2; }  // "resx", "txt"
  int GetFileType(int Index) const override;
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  // The program the project builds, in its folder or in "bin", "bin\Debug" or "bin\Release".
  AnsiString GetRunFileName() const override;
  bool CanOpenOriginal() const override { return !GetRunFileName().empty() && CanRunNetPrograms(); }
  bool CanRun() const override { return CanOpenOriginal(); }
  // The program without a language parameter, and with the current language's.
  void OpenOriginal() override;
  void Run() override;
  // The satellite assembly of the current language (its folder made).
  AnsiString GetOutputFileName() const override;
  // The time of that satellite; 0 when it is not there.
  TDateTime GetBuildTime() const override;
  // The first of the project folder, "bin", "bin\Debug" and "bin\Release" that holds the
  // program; '' when none does.
  AnsiString GetDefaultOutputDir() const override;
  // The names read from the project file again, and the localized files beside the program.
  void InitDefaults() override;
  // A resource target on one of the project's files.
  std::unique_ptr<TStorageTarget> CreateCopy(const AnsiString& AFileName) const override;

  // Every resource file of the project.
  void FindLanguages(std::vector<AnsiString>& List) override;
  void FindLocalizedFiles(TQlWideStringList& List) override;

  // New virtual operations, in slot order.
  virtual int GetSourceLanguage() const = 0;  // 0 none, 1 C#, 2 Visual Basic, 3 J#, 4 Delphi
  virtual void ReadAssemblyInfo(const AnsiString& AFileName) = 0;
  virtual void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                               AnsiString& AssemblyInfoFile) = 0;
  virtual void ReadAssemblyNames() = 0;

  // The satellite assembly of the current language (CreateDir: its folder made).
  AnsiString GetSatelliteFileName(bool CreateDir = true) const;
  // AssemblyName, or the project file's name without folder and extension.
  AnsiString GetEffectiveAssemblyName() const;
  AnsiString GetDefaultAssemblyName() const;

  TNetTargetSettings Settings;
  AnsiString AssemblyName;
  AnsiString RootNamespace;
  TNetVersion Version;
};

class TVisualStudioNetProjectTarget : public TNetProjectTarget {
  QL_CLASS(TVisualStudioNetProjectTarget, TNetProjectTarget)

 public:
  AnsiString GetImage() const override { return "VisulStudioNet"; }
  AnsiString GetKindName() const override { return "Visual Studio .NET project file"; }
  int GetFileDataCount() const override { return 3; }
  TTargetFileData GetFileData(int Index) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  TSourceCodeLanguage GetSourceCodeLanguage() const override;
  // The program's folder when there is a program.
  AnsiString GetDefaultOutputDir() const override;
  int GetSourceLanguage() const override;
  void ReadAssemblyInfo(const AnsiString& AFileName) override;
  void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                       AnsiString& AssemblyInfoFile) override;
  void ReadAssemblyNames() override;

  TVisualStudioNetProject ProjectKind = vsnpCSharp;
};

class TBorlandNetProjectTarget : public TNetProjectTarget {
  QL_CLASS(TBorlandNetProjectTarget, TNetProjectTarget)

 public:
  AnsiString GetImage() const override { return "CSharpBuilder"; }
  AnsiString GetKindName() const override { return "Delphi .NET and C#Builder project file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  TSourceCodeLanguage GetSourceCodeLanguage() const override;
  int GetSourceLanguage() const override;
  void ReadAssemblyInfo(const AnsiString&) override {}
  void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                       AnsiString& AssemblyInfoFile) override;
  void ReadAssemblyNames() override;
  // Read from the project file on first use and kept.
  const AnsiString& GetPersonality();

  // Read from the project file on first use and kept ('' until then).
  AnsiString Personality;
};

// ---- Project groups and their project folders ------------------------------------------------------

class TNetProjectFolder;

class TNetProjectGroupTarget : public TProjectGroupTarget {
  QL_ABSTRACT_CLASS(TNetProjectGroupTarget, TProjectGroupTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  int GetMappingPlatform() const override { return 2; }
  TOutputItems GetOutputItems() const override;
  TOutputItems GetDefaultOutputItems() const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  // The run file of the selected project folder; '' without one.
  AnsiString GetMainFileName() const override;
  // The time of the selected project folder's satellite assembly; 0 without one.
  TDateTime GetBuildTime() const override;
  bool CanOpenOriginal() const override { return TProjectGroupTarget::CanOpenOriginal() && CanRunNetPrograms(); }
  bool CanRun() const override { return CanOpenOriginal(); }
  // The selected project folder's program, without a language parameter and with the current
  // language's.
  void OpenOriginal() override;
  void Run() override;
  // A resource target on one of the members' files.
  std::unique_ptr<TStorageTarget> CreateCopy(const AnsiString& AFileName) const override;
  // The localized files of every member project's resource files.
  void FindLocalizedFiles(TQlWideStringList& List) override;
  // From the node selected in the document up: the first group or .NET project folder (a group's
  // first child); nullptr unless that is a .NET project folder.
  TNetProjectFolder* GetSelectedProjectFolder() const;

  // New virtual operations: the absolute file names of the member projects, and a new project
  // folder of the group's kind.
  virtual void ReadProjectGroup(const AnsiString& AFileName, std::vector<AnsiString>& Projects) const = 0;
  virtual std::unique_ptr<TNetProjectFolder> CreateProjectFolder() const = 0;

  // The folder of a member project, made when there is none yet.
  TNetProjectFolder* FolderOf(const AnsiString& ProjectFile);

  TNetTargetSettings Settings;
};

// A project group of one kind: one file type, and its member projects in folders of class TFolder.
template <class TFolder>
class TNetProjectGroupOf : public TNetProjectGroupTarget {
 public:
  int GetFileDataCount() const override { return 1; }
  std::unique_ptr<TNetProjectFolder> CreateProjectFolder() const override { return QlCreate<TFolder>(); }
};

class TVisualStudioNetProjectFolder;
class TBorlandNetProjectFolder;

class TVisualStudioNetSolutionTarget : public TNetProjectGroupOf<TVisualStudioNetProjectFolder> {
  QL_CLASS(TVisualStudioNetSolutionTarget, TNetProjectGroupTarget)

 public:
  AnsiString GetImage() const override { return "VisulStudioNet"; }
  AnsiString GetKindName() const override { return "Visual Studio .NET solution file"; }
  TTargetFileData GetFileData(int Index) const override;
  void ReadProjectGroup(const AnsiString& AFileName, std::vector<AnsiString>& Projects) const override;
};

class TBorlandNetProjectGroupTarget : public TNetProjectGroupOf<TBorlandNetProjectFolder> {
  QL_CLASS(TBorlandNetProjectGroupTarget, TNetProjectGroupTarget)

 public:
  AnsiString GetImage() const override { return "CSharpBuilder"; }
  AnsiString GetKindName() const override { return "Delphi .NET and C#Builder project group file"; }
  TTargetFileData GetFileData(int Index) const override;
  void ReadProjectGroup(const AnsiString& AFileName, std::vector<AnsiString>& Projects) const override;
};

class TNetProjectFolder : public TProjectFolder {
  QL_ABSTRACT_CLASS(TNetProjectFolder, TProjectFolder)

 public:
  TNetProjectFolder();
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) override;
  WideString GetFolderCaption() const override { return GetNameField(); }
  int GetLocalizedFileDefaults() const override { return 2; }
  void ProcessProject() override {}

  // The roles of the project target's four operations, for the member project.
  virtual void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                               AnsiString& AssemblyInfoFile) = 0;
  virtual void ReadAssemblyNames() = 0;
  virtual void ReadAssemblyInfo(const AnsiString& AFileName) = 0;
  virtual int GetSourceLanguage() const = 0;

  AnsiString GetDefaultAssemblyName() const;
  AnsiString GetEffectiveAssemblyName() const;
  // The satellite assembly of the current language (CreateDir: its folder made).
  AnsiString GetSatelliteFileName(bool CreateDir = true) const;
  // The newest program of the member project; '' when it has none.
  AnsiString GetRunFileName() const;
  // The resource files of the member project; none when its file cannot be read.
  std::vector<AnsiString> ResourceFilesOfProject();
  // Scans (and while the document builds, localizes and links) the member project with the
  // group's settings; failures are reported, none leaves it.
  void ScanProject(int Mode, const TNetTargetSettings& Settings);

  AnsiString AssemblyName;
  AnsiString RootNamespace;
  TNetVersion Version;  // a folder starts at 0.0.0.0
};

class TVisualStudioNetProjectFolder : public TNetProjectFolder {
  QL_CLASS(TVisualStudioNetProjectFolder, TNetProjectFolder)

 public:
  // The folder of the member's program when there is one; else the project file's.
  AnsiString GetDirectory() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                       AnsiString& AssemblyInfoFile) override;
  void ReadAssemblyNames() override;
  void ReadAssemblyInfo(const AnsiString& AFileName) override;
  int GetSourceLanguage() const override;

  TVisualStudioNetProject ProjectKind = vsnpCSharp;
};

class TBorlandNetProjectFolder : public TNetProjectFolder {
  QL_CLASS(TBorlandNetProjectFolder, TNetProjectFolder)

 public:
  void ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                       AnsiString& AssemblyInfoFile) override;
  void ReadAssemblyNames() override;
  void ReadAssemblyInfo(const AnsiString&) override {}
  int GetSourceLanguage() const override;
  // Read from the project file on first use and kept.
  const AnsiString& GetPersonality();

  AnsiString Personality;
};

// ---- Resource files ---------------------------------------------------------------------------------

class TNetResourceTarget : public TBundleTarget {
  QL_CLASS(TNetResourceTarget, TBundleTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  // Flags only: the linker and run parameters, fonts and IME settings are not kept here.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Net"; }
  AnsiString GetKindName() const override { return ".NET resource file"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override;
  int GetMappingPlatform() const override { return 2; }
  TQlEncodingFamilies GetEncodingFamilies() const override;
  bool IsSingleFileResourceKind() const override { return true; }
  int GetLocalizedFileDefaults() const override { return 3; }
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  // A .NET culture suffix: Form1.de-DE.resx.
  bool IsLocalizedFileName(const WideString& FileName) const override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void FindLocalizedFiles(TQlWideStringList& List) override;
  void CountFile(const AnsiString& AFileName, int Mode) override;
  // One ".resx" or ".txt" file; its failure is reported and the walk goes on.
  void ProcessFile(const AnsiString& AFileName, int Mode) override;

  TNetTargetSettings Settings;
};

// ---- Assemblies ----------------------------------------------------------------------------------------


const TEnumNames& NetVclScalingNames();

// VCL form options of an assembly made with Delphi for .NET.
enum TNetVclOption : uint8_t { nvoScanImages, nvoSetBiDi, nvoMirrorForms };
inline constexpr uint8_t DefaultNetVclOptions = 3;

class TNetBinaryTarget : public TFileTarget {
  QL_CLASS(TNetBinaryTarget, TFileTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Net"; }
  AnsiString GetKindName() const override { return ".NET assembly file"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override;
  int GetMappingPlatform() const override { return VclProject ? 1 : 2; }
  TOutputItems GetOutputItems() const override;
  TOutputItems GetDefaultOutputItems() const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  int GetLocalizedFileDefaults() const override { return 2; }
  void StartScanTask() override {}
  // The VCL.NET forms of the assembly read these.
  TChangeFonts* GetFormFonts() const override { return Settings.Fonts.get(); }
  uint8_t GetFormOptions() const override { return VclOptions; }
  uint8_t GetFormScaling() const override { return VclScaling; }
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  // The located file of the target's kinds, only when it is a .NET assembly; nothing when Skip.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  // The assembly's name with ".resources.dll" by the localized-file rule, for the current
  // language; no folder is made.
  AnsiString GetOutputFileName() const override;
  bool CanOpenOriginal() const override { return TFileTarget::CanOpenOriginal() && CanRunNetPrograms(); }
  bool CanRun() const override { return CanOpenOriginal(); }
  // The assembly itself, without a language parameter and with the current language's.
  void OpenOriginal() override;
  void Run() override;
  // The project file that made the assembly, when one is found.
  void InitDefaults() override;
  // Copies of an assembly are satellites: nothing to list here.
  void FindLocalizedFiles(TQlWideStringList&) override {}

  // The first project file of the assembly's name in its folder, then in the project folder
  // above "\bin\Release", "\bin\Debug" or "\bin"; '' when none exists.
  AnsiString FindProjectFile() const;
  // Marks the target changed and resets the fonts to the purpose of the project kind.
  void SetProjectFile(const AnsiString& Value);
  // A ".bdsproj" whose Delphi file list names no ".resx": VCL.NET forms.
  TFontPurpose GetFontPurpose() const;
  // The "_ResourceStrings.resx" of a Delphi for .NET assembly: unit:name entries into rows.
  void ScanResourceStrings(const AnsiString& File, bool Build);
  // The "_VCLForms.resx" of a Delphi for .NET assembly: its form streams through the VCL form
  // pass; while building the localized copy is saved, compiled and removed.
  void ScanVclForms(const AnsiString& File, bool Build);

  AnsiString ProjectFile;  // absolute
  TNetTargetSettings Settings;
  bool VclProject = false;
  uint8_t VclOptions = DefaultNetVclOptions;
  TVclScaling VclScaling = vsSetScaledFalse;
  TNetVersion Version;  // never read: always 1.0.0.0
};

// The Delphi forms of a VCL.NET assembly's "_VCLForms.resx" (one "data" element, Base64 "TPF0"
// stream, per form) into form nodes below Target, the values replaced with the localized streams
// while building. The form streams belong to the Windows targets, a library beside this one, so
// start-up sets the pass; unset, the forms are skipped with a warning.
using TNetVclFormPass = std::function<void(TTarget& Target, TQlXmlFile& Resx, bool Build, const WideString& Language)>;
void SetNetVclFormPass(TNetVclFormPass Pass);

// The settings of the four .NET target classes, for the values of .NET forms; the start-up
// sequence installs it with the .NET targets.
void InstallNetTargetQuery();

// The file is a PE image with a CLI header; false for any file that cannot be read as one.
bool IsNetAssemblyFile(const AnsiString& FileName);

// The newest of the programs named AssemblyName + ".exe" in the project file's folder and in its
// subfolders "bin", "bin\Debug" and "bin\Release"; '' when none exists.
AnsiString FindNetRunFile(const AnsiString& ProjectFile, const AnsiString& AssemblyName);
// The arguments a .NET program runs with for Language (nullptr: none): nothing unless Parameter
// holds a "%", which then stands for the language's .NET culture code ("de-DE").
std::vector<std::string> NetRunArguments(const AnsiString& Parameter, const TQlCulture* Language);
// Starts the .NET program on Mono with those arguments, without waiting; raises when it cannot be
// started or Mono is not installed. Nothing for an empty name.
void RunNetProgram(const AnsiString& Program, const AnsiString& Parameter, const TQlCulture* Language);

}  // namespace ql
